/*
 * Renders records of named fields as TSV or JSON lines, and supplies the command-line options that
 * choose between them. outputOptions turns the parsed command line into OutputOptions, the add
 * methods fill a Record, and RecordWriter prints it. TSV picks the fields by the writer's keys,
 * while JSON takes the record's own fields as they stand. The TSV header goes out in the
 * constructor, so the writer has to be made before anything else of the listing is printed.
 */
#include "output/records.h"

#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "base/errors.h"

namespace zeb_tool {

namespace {

using Json = nlohmann::ordered_json;

const OptionSpec kFormatOption =
    optChoice("--format", "FORMAT", &OptionValues::format, "format",
              {"table", "tsv", "json"}, "table (the default), tsv or json");
const OptionSpec kNoHeaderOption = optFlag(
    "--no-header", &OptionValues::noHeader, "tsv without its header line");

// Only text and names can hold a tab or a line end, so they alone leave the switch for the
// escaping at the bottom.
std::string tsvCell(const Record::Field& field) {
  switch (field.kind) {
    case Record::Kind::kNumber:
      return std::to_string(field.number);
    case Record::Kind::kFlag:
      return field.flag ? "true" : "false";
    case Record::Kind::kNothing:
      return std::string();
    case Record::Kind::kText:
    case Record::Kind::kName:
      break;
  }
  return escapedText(field.text);
}

// nlohmann checks UTF-8 when it writes; its strict handler is the test.
bool isUtf8(const std::string& bytes) {
  // dump() with its default handler throws type_error on invalid UTF-8. The text it makes is
  // thrown away; only whether it throws counts.
  try {
    (void)Json(bytes).dump();
    return true;
  } catch (const Json::type_error&) {
    return false;
  }
}

std::string hexOf(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (const char c : bytes) {
    // Where char is signed, a byte such as 0xff would be negative and index outside kDigits
    // without this cast.
    const auto byte = static_cast<unsigned char>(c);
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 15];
  }
  return hex;
}

// ordered_json keeps members in the order they are inserted, so the object follows the record.
// Assigning to a key twice would overwrite the first value, so keys have to be unique within a
// record.
Json jsonOf(const Record& record) {
  Json object = Json::object();
  for (const Record::Field& field : record.fields()) {
    switch (field.kind) {
      case Record::Kind::kNumber:
        object[field.key] = field.number;
        break;
      case Record::Kind::kFlag:
        object[field.key] = field.flag;
        break;
      case Record::Kind::kNothing:
        object[field.key] = nullptr;
        break;
      case Record::Kind::kText:
        object[field.key] = field.text;
        break;
      case Record::Kind::kName:
        // The bytes go in as they are, valid or not; the replace handler in RecordWriter::write
        // deals with the bad ones. The hex member keeps what that loses: the bytes 61 FF give
        // "61ff".
        object[field.key] = field.text;
        if (!isUtf8(field.text)) {
          object[std::string(field.key) + "_hex"] = hexOf(field.text);
        }
        break;
    }
  }
  return object;
}

}  // namespace

// Doubling the backslash keeps the result reversible: a backslash followed by the letter n becomes
// \\n, while a line feed becomes \n.
std::string escapedText(const std::string& bytes) {
  std::string cell;
  for (const char c : bytes) {
    switch (c) {
      case '\\':
        cell += "\\\\";
        break;
      case '\t':
        cell += "\\t";
        break;
      case '\n':
        cell += "\\n";
        break;
      case '\r':
        cell += "\\r";
        break;
      default:
        cell += c;
    }
  }
  return cell;
}

std::string displayedText(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  // escapedText runs first, so tabs and line ends already have their short forms and backslashes
  // are doubled. The byte 0x1b then shows as \x1b, while a name that spells out \x1b shows as
  // \\x1b.
  for (const char c : escapedText(bytes)) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) {
      text += "\\x";
      text += kDigits[byte >> 4];
      text += kDigits[byte & 0xf];
    } else {
      text += c;
    }
  }
  return text;
}

std::string formatHelp(const std::vector<std::string>& keys) {
  std::string text =
      "\n"
      "--format tsv prints a header line of field names (unless --no-header) "
      "and\n"
      "a line a record, tab-separated; --format json prints one JSON object a\n"
      "line. The fields:";
  // Wrapped as the text above is, within 75 columns.
  std::size_t column = text.size() - text.rfind('\n') - 1;
  // The fixed text ends in a line of 17 columns; a first word "id," brings it to 21. A word that
  // would pass column 75 starts a new line without a leading space, and one longer than that gets
  // a line to itself.
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const std::string word = keys[i] + (i + 1 < keys.size() ? "," : ".");
    if (column + 1 + word.size() > 75) {
      text += "\n";
      column = 0;
    } else {
      text += " ";
      ++column;
    }
    text += word;
    column += word.size();
  }
  return text + "\n";
}

const OptionSpec& formatOption() { return kFormatOption; }
const OptionSpec& noHeaderOption() { return kNoHeaderOption; }

OutputOptions outputOptions(const Invocation& invocation) {
  OutputOptions options;
  const std::optional<std::string>& format = invocation.options.format;
  // An absent --format compares unequal to both words, so it leaves the default, the table, just
  // as "table" does.
  if (format == "tsv") {
    options.format = OutputFormat::kTsv;
  } else if (format == "json") {
    options.format = OutputFormat::kJson;
  }
  if (invocation.options.noHeader) {
    // Tested once the format is settled, so --no-header is refused with the table and with JSON,
    // and also when no --format is given.
    if (options.format != OutputFormat::kTsv) {
      throw UsageError("--no-header goes with --format tsv only");
    }
    options.header = false;
  }
  return options;
}

Record& Record::addNumber(const char* key, std::int64_t value) {
  // The values fill Field by position: key, kind, number, text, flag. A change to the order of its
  // members has to be made in each add method too. Returning the record lets calls be chained.
  fields_.push_back({key, Kind::kNumber, value, std::string(), false});
  return *this;
}

Record& Record::addText(const char* key, const std::string& value) {
  fields_.push_back({key, Kind::kText, 0, value, false});
  return *this;
}

Record& Record::addName(const char* key, const std::string& bytes) {
  fields_.push_back({key, Kind::kName, 0, bytes, false});
  return *this;
}

Record& Record::addFlag(const char* key, bool value) {
  fields_.push_back({key, Kind::kFlag, 0, std::string(), value});
  return *this;
}

Record& Record::addNothing(const char* key) {
  fields_.push_back({key, Kind::kNothing, 0, std::string(), false});
  return *this;
}

std::vector<std::string> Record::keys() const {
  std::vector<std::string> keys;
  keys.reserve(fields_.size());
  for (const Field& field : fields_) {
    keys.push_back(field.key);
  }
  return keys;
}

const Record::Field& Record::at(const char* key) const {
  for (const Field& field : fields_) {
    // Compares the characters, not the pointers, since equal literals need not share an address.
    if (std::strcmp(field.key, key) == 0) {
      return field;
    }
  }
  // A record that lacks a key of its listing is a mistake in the program, not in the input. A
  // field without a value still has to be added, with addNothing, or the TSV writer ends up here.
  throw std::logic_error(std::string("no field ") + key + " in the record");
}

// The stream is kept by reference and has to outlive the writer; the keys are the writer's own.
RecordWriter::RecordWriter(std::ostream& out, const OutputOptions& options,
                           std::vector<std::string> keys)
    : out_(out), format_(options.format), keys_(std::move(keys)) {
  if (format_ == OutputFormat::kTsv && options.header) {
    for (std::size_t i = 0; i < keys_.size(); ++i) {
      out_ << (i == 0 ? "" : "\t") << keys_[i];
    }
    out_ << '\n';
  }
}

void RecordWriter::write(const Record& record) {
  if (format_ == OutputFormat::kJson) {
    // An indent of -1 puts the object on one line, and line ends inside strings are escaped, so
    // each record stays one line. The replace handler matters for names that are not UTF-8: the
    // default one would throw.
    out_ << jsonOf(record).dump(-1, ' ', false, Json::error_handler_t::replace)
         << '\n';
    return;
  }
  // Every record of one listing has the header's fields, in its order.
  for (std::size_t i = 0; i < keys_.size(); ++i) {
    out_ << (i == 0 ? "" : "\t") << tsvCell(record.at(keys_[i].c_str()));
  }
  out_ << '\n';
}

void writeRecords(std::ostream& out, const OutputOptions& options,
                  const std::vector<std::string>& keys,
                  const std::vector<Record>& records) {
  RecordWriter writer(out, options, keys);
  for (const Record& record : records) {
    writer.write(record);
  }
}

}  // namespace zeb_tool
