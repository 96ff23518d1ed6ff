// `ls`, `info` and `check`: what a store holds, for people and for scripts.
#include <climits>
#include <cstdint>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/errors.h"
#include "base/reports.h"
#include "commands/bitmap_description.h"
#include "commands/commands.h"
#include "commands/store_findings.h"
#include "kest/iface/zebi/bitmap_info.h"
#include "names/bitmap_types.h"
#include "names/name_check.h"
#include "output/records.h"
#include "output/text_table.h"
#include "store/bitmap_data.h"
#include "store/store.h"

namespace zeb_tool {

namespace zebi = kest::iface::zebi;
using kest::tarnix::zeb::IBitmapStorage;

namespace {

// Goes to standard error so that the listing on standard output stays free of notes for scripts.
// With no stray files it prints nothing.
void printStrayNote(const Store& store) {
  const std::size_t count = store.strays().size();
  if (count == 1) {
    std::cerr
        << "zeb: note: 1 file in the store is not a bitmap file and was left "
           "alone (zeb check lists it)\n";
  } else if (count > 1) {
    std::cerr
        << "zeb: note: " << count
        << " files in the store are not bitmap files and were left alone (zeb "
           "check lists them)\n";
  }
}

// One bitmap as ls and info give it to scripts. A field added here shows in
// both, and in the TSV header, without more.
Record bitmapRecord(const NameFields& fields, std::string_view fileName,
                    const DataCheck& data) {
  Record record;
  record.reserve(14);
  // A type without a row still gets both keys, with nothing as their value. Every path through
  // this function must add the same keys in the same order, because bitmapKeys() takes the header
  // from a blank record, and a skipped field would shift the columns after it.
  const BitmapTypeRow* row = bitmapTypeRow(static_cast<int>(fields.type));
  record.addNumber("id", fields.bitmapId)
      .addNumber("type", static_cast<int>(fields.type));
  if (row != nullptr) {
    record.addText("type_name", row->extension)
        .addNumber("type_code", row->typeCode);
  } else {
    record.addNothing("type_name").addNothing("type_code");
  }
  record.addNumber("width", fields.pixelWidth)
      .addNumber("height", fields.pixelHeight)
      .addNumber("resolution_x", fields.resolutionX)
      .addNumber("resolution_y", fields.resolutionY)
      .addFlag("sensitive", fields.sensitive)
      .addName("file", std::string(fileName));
  // A negative size stands for a file whose size could not be found out. It becomes an empty value
  // here, "?" in the table of ls, and "unknown" with the reason in info.
  if (data.fileSize < 0) {
    record.addNothing("file_size");
  } else {
    record.addNumber("file_size", data.fileSize);
  }
  // No exact count for a negative size or one past 64 bits.
  const std::int64_t expected = expectedDataSize(fields);
  if (expected < 0 || expected == INT64_MAX) {
    record.addNothing("data_size");
  } else {
    record.addNumber("data_size", expected);
  }
  record.addText("data", data.word());
  return record;
}

// Builds a record from blank values just for its keys, so the header and the help texts follow
// bitmapRecord() by themselves.
std::vector<std::string> bitmapKeys() {
  return bitmapRecord(NameFields(), "", DataCheck()).keys();
}

// The columns have to stay in the order in which addBitmapRow() lists its cells.
TextTable bitmapTable() {
  using Align = TextTable::Align;
  return TextTable({{"ID", Align::kRight},
                    {"TYPE", Align::kLeft},
                    {"WIDTH", Align::kRight},
                    {"HEIGHT", Align::kRight},
                    {"RESOLUTION", Align::kLeft},
                    {"SENSITIVE", Align::kLeft},
                    {"FILE SIZE", Align::kRight},
                    {"DATA", Align::kLeft}});
}

// The row of bitmapTable() for a record of bitmapRecord().
void addBitmapRow(TextTable& table, const Record& record) {
  // Reads the numeric part of a field, so it suits number fields alone. That is why file_size,
  // which may hold nothing, is tested for its kind before this is called on it.
  auto number = [&record](const char* key) {
    return std::to_string(record.at(key).number);
  };
  // The table shows less than the record: the two resolutions share a cell, such as 600x300, and
  // the file name, type code and expected data size are left out.
  table.addRow(
      {number("id"),
       describeType(static_cast<zebi::BitmapType>(record.at("type").number)),
       number("width"), number("height"),
       number("resolution_x") + "x" + number("resolution_y"),
       record.at("sensitive").flag ? "yes" : "no",
       record.at("file_size").kind == Record::Kind::kNothing
           ? "?"
           : number("file_size"),
       record.at("data").text});
}

// The description as the registry gives it back.
NameFields registryDescription(IBitmapStorage& storage, int bitmapId) {
  // The watch is set up before the storage is asked, so that a report made while it answers ends
  // the command with the bitmap's id in the message.
  ReportWatch reports;
  zebi::BitmapInfo info;
  info.setBitmapId(bitmapId);
  storage.getBitmapInfo(info);
  reports.check("describing bitmap " + std::to_string(bitmapId));
  return fromBitmapInfo(bitmapId, info);
}

// The lines of `zeb info` after the file's name: its size and what the
// pixel data should take.
void printDataLines(const NameFields& fields, const DataCheck& data) {
  const BitmapTypeRow* row = bitmapTypeRow(static_cast<int>(fields.type));
  const std::int64_t expected = expectedDataSize(fields);
  const std::int64_t fileSize = data.fileSize;
  std::cout << "file size   "
            << (fileSize < 0 ? "unknown: " + data.reason
                             : std::to_string(fileSize) + " bytes")
            << "\n";
  // Without a row there is no pixel size or channel list to print, so an unknown type ends after
  // the line with the file size.
  if (row == nullptr) {
    return;
  }
  if (expected < 0) {
    std::cout << "pixel data  none: the size is negative";
    if (fileSize != 0) {
      std::cout << "; the file holds " << fileSize;
    }
    std::cout << "\n";
    return;
  }
  // For a 256 x 192 picture with 3 bytes per pixel this gives 147456 bytes, followed by the two
  // factors it comes from.
  std::cout << "pixel data  " << bytesText(expected) << ": "
            << sizeText(fields.pixelWidth, fields.pixelHeight) << " pixels of "
            << row->bytesPerPixel
            << (row->bytesPerPixel == 1 ? " byte" : " bytes");
  // A type whose channel text is empty gets no parentheses.
  if (row->channels[0] != '\0') {
    std::cout << " (" << row->channels << ")";
  }
  // A file of the expected size adds nothing to the line, and neither does one of unknown size,
  // since the file size line has already given the reason. If 49152 bytes are expected and the
  // file has 40000, the state's word and the 40000 are added.
  if (fileSize == 0) {
    std::cout << "; not written yet";
  } else if (fileSize >= 0 && fileSize != expected) {
    std::cout << "; " << data.word() << ": the file holds " << fileSize;
  }
  std::cout << "\n";
}

// Must name the same fields in the same order as the records built in runCheck(). They are written
// out here because a store without findings has no record to take them from.
std::vector<std::string> checkKeys() { return {"file", "kind", "problem"}; }

int runList(const Invocation& invocation) {
  const OutputOptions output = outputOptions(invocation);
  // ls, info and check ask for the shared lock, where the demo, which writes, asks for the
  // exclusive one. Every bitmap is recovered, as the list is meant to be whole.
  Store store(invocation.store, StoreCreation::kMustExist,
              StoreLock::Mode::kShared, Recovery::kEveryBitmap);
  // A record at a time goes out, or into the table, which keeps just its
  // cells.
  const bool table = output.format == OutputFormat::kTable;
  TextTable rows = bitmapTable();
  // Filled only when the format is not the table, so the loop may use it in just that branch.
  std::optional<RecordWriter> writer;
  if (table) {
    rows.reserveRows(store.bitmaps().size());
  } else {
    writer.emplace(std::cout, output, bitmapKeys());
  }
  // A file that is not whole is marked in its record and explained on
  // standard error; it never keeps the others from being listed.
  std::vector<std::string> problems;
  for (const StoredBitmap& bitmap : store.bitmaps()) {
    const DataCheck data = checkData(store, bitmap);
    Record record = bitmapRecord(bitmap.fields, bitmap.fileName, data);
    if (table) {
      addBitmapRow(rows, record);
    } else {
      writer->write(record);
    }
    // Files that are cut short, too long or otherwise odd get a note. One that was not written yet
    // does not: its DATA cell says so, and that is a normal state for a bitmap that was just
    // registered. The notes are kept until the listing is out, so they don't break into it.
    if (!data.complete() && data.state != DataState::kNotWritten) {
      problems.push_back("bitmap " + std::to_string(bitmap.fields.bitmapId) +
                         " (" + displayedText(std::string(bitmap.fileName)) +
                         "): " + data.problem());
    }
  }
  // An empty store is no failure: the note explains the missing output, the table is not printed
  // as a bare header, and the exit status stays kExitOk.
  if (store.bitmaps().empty()) {
    std::cerr << "zeb: note: no bitmaps in the store '" << store.directory()
              << "'\n";
  }
  if (table && !store.bitmaps().empty()) {
    rows.print(std::cout);
  }
  for (const std::string& problem : problems) {
    std::cerr << "zeb: note: " << problem << "\n";
  }
  printStrayNote(store);
  return kExitOk;
}

int runInfo(const Invocation& invocation) {
  const OutputOptions output = outputOptions(invocation);
  // The operand is read without a check of its own, so this relies on infoCommand() asking for
  // exactly one.
  const int bitmapId = parseInt(invocation.operands[0], "bitmap id");
  // One bitmap is wanted, so the store is not told to recover them all. require() below asks for
  // this one and has to come before the registry is asked to describe it.
  Store store(invocation.store, StoreCreation::kMustExist,
              StoreLock::Mode::kShared, Recovery::kWhenRequired);
  const StoredBitmap& bitmap = store.require(bitmapId);
  // The registry's answer, not the file name's.
  const NameFields fields = registryDescription(store.storage(), bitmapId);
  const DataCheck data = checkData(store, bitmap);
  // Scripts get the same keys as from ls, so one parser does for both. The fields come from the
  // registry here and from the store's list there.
  if (output.format != OutputFormat::kTable) {
    writeRecords(std::cout, output, bitmapKeys(),
                 {bitmapRecord(fields, bitmap.fileName, data)});
    return kExitOk;
  }
  printDescriptionLines(fields);
  // The label is padded to 12 characters, like those in printDataLines(), so that the values line
  // up.
  std::cout << "file        " << displayedText(std::string(bitmap.fileName))
            << "\n";
  printDataLines(fields, data);
  return kExitOk;
}

int runCheck(const Invocation& invocation) {
  const OutputOptions output = outputOptions(invocation);
  // Whether a file is a stray or a second one for an id shows only when the whole store has been
  // gone through, hence the recovery of every bitmap.
  Store store(invocation.store, StoreCreation::kMustExist,
              StoreLock::Mode::kShared, Recovery::kEveryBitmap);
  const StoreFindings findings = findStoreProblems(store);
  // With tsv or json the summary goes to standard error, which leaves nothing but records on
  // standard output. For people it ends the list itself.
  const std::string summary = findings.summary() + "\n";
  if (output.format != OutputFormat::kTable) {
    std::vector<Record> records;
    for (const StrayFile& entry : findings.entries) {
      Record record;
      record.addName("file", entry.fileName)
          .addText("kind", entry.kind)
          .addText("problem", entry.reason);
      records.push_back(std::move(record));
    }
    writeRecords(std::cout, output, checkKeys(), records);
    std::cerr << "zeb: note: " << summary;
  } else {
    for (const StrayFile& entry : findings.entries) {
      std::cout << displayedText(entry.fileName) << ": "
                << displayedText(entry.reason) << "\n";
    }
    std::cout << summary;
  }
  // The exit status alone tells a script whether there were findings, in every format, without
  // reading the output.
  return findings.entries.empty() ? kExitOk : kExitFailed;
}

}  // namespace

// The field list at the end of the help comes from bitmapKeys() and keeps up with the records. The
// words explained for DATA are typed out and have to be kept in step with what DataCheck::word()
// gives.
CommandSpec listCommand() {
  return {
      "ls",
      "",
      0,
      0,
      {formatOption(), noHeaderOption()},
      "list the store's bitmaps",
      std::string(
          "Lists every bitmap of the store as a table sorted by id: id, type,\n"
          "width, height, resolutions, sensitive flag, the size of its file "
          "and\n"
          "whether that holds its pixel data (DATA: complete, unwritten,\n"
          "incomplete, too-long, none, unknown); a note on standard error "
          "says\n"
          "why for each one that is neither complete nor unwritten. Files "
          "that\n"
          "are not bitmap files are left out (zeb check lists them).\n"
          "An empty store lists nothing; a note on standard error says so.\n") +
          formatHelp(bitmapKeys()),
      runList};
}

CommandSpec infoCommand() {
  return {
      "info",
      "ID",
      1,
      1,
      {formatOption(), noHeaderOption()},
      "describe one bitmap",
      std::string("Describes one bitmap as the storage's registry has it, with "
                  "its file\n"
                  "name, its file's size and the size of its pixel data.\n") +
          formatHelp(bitmapKeys()),
      runInfo};
}

// This help uses checkKeys(), as its records describe findings and not bitmaps. The exit status it
// promises is the one runCheck() returns when the findings are not empty.
CommandSpec checkCommand() {
  return {
      "check",
      "",
      0,
      0,
      {formatOption(), noHeaderOption()},
      "list the store's files that are not bitmap files",
      std::string(
          "Recovers the whole store and lists each file that the storage "
          "cannot\n"
          "take as a bitmap file, with the reason: a name that is not a "
          "bitmap\n"
          "file name, or a second file for one bitmap id; also each folder "
          "and\n"
          "link that has a bitmap file name, and each link that leads "
          "nowhere;\n"
          "then each bitmap file that does not hold its pixel data (cut short "
          "or\n"
          "too long; one not written yet is not listed). Exit status 1 when\n"
          "there is one. Such files are never changed. With --format tsv or\n"
          "json the count of files goes to standard error.\n") +
          formatHelp(checkKeys()),
      runCheck};
}

}  // namespace zeb_tool
