// What the listing commands print, as records of named fields, and the two
// machine-readable forms of them: TSV and JSON lines. The aligned tables are
// each command's own rendering of the same records.
#ifndef HOST_ZEB_TOOL_SRC_OUTPUT_RECORDS_H_
#define HOST_ZEB_TOOL_SRC_OUTPUT_RECORDS_H_

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "cli/cli.h"

namespace zeb_tool {

enum class OutputFormat { kTable, kTsv, kJson };

struct OutputOptions {
  OutputFormat format = OutputFormat::kTable;
  bool header = true;  // TSV only
};

// From --format and --no-header; throws UsageError on a bad word.
OutputOptions outputOptions(const Invocation& invocation);

// The options that choose it, for the command table.
const OptionSpec& formatOption();
const OptionSpec& noHeaderOption();
// The paragraph of a command's help on them, naming the fields `keys`.
std::string formatHelp(const std::vector<std::string>& keys);

// `bytes` with backslash, tab, line feed and carriage return as \\, \t, \n
// and \r: as a TSV cell has them, so that a name of any bytes stays on its
// line.
std::string escapedText(const std::string& bytes);

// `bytes` for a person's terminal: as escapedText, and every other control
// byte as \xHH, so that no name can move the cursor, ring or recolour.
std::string displayedText(const std::string& bytes);

// One record: fields in the order they print. Keys are literals in lower
// case with underscores.
class Record {
 public:
  enum class Kind { kNumber, kText, kName, kFlag, kNothing };
  struct Field {
    const char* key;  // lasts as long as the program: a literal
    Kind kind;
    std::int64_t number = 0;
    std::string text;  // kText: the tool's own words; kName: any bytes
    bool flag = false;
  };

  Record& addNumber(const char* key, std::int64_t value);
  Record& addText(const char* key, const std::string& value);
  // A name from the file system or the command line: any bytes at all.
  Record& addName(const char* key, const std::string& bytes);
  Record& addFlag(const char* key, bool value);
  // A field that has no value for this record (JSON null, an empty cell).
  Record& addNothing(const char* key);

  // Room for `count` fields, so that a listing of many records does not
  // grow each one field by field.
  void reserve(std::size_t count) { fields_.reserve(count); }

  const std::vector<Field>& fields() const { return fields_; }
  // The fields' keys, in order.
  std::vector<std::string> keys() const;
  // The field of `key`; throws std::logic_error when there is none.
  const Field& at(const char* key) const;

 private:
  std::vector<Field> fields_;
};

// Writes records as they come, in TSV or JSON lines as `options` says
// (never the table), so that a listing of many keeps none of them.
//
// TSV: a header line of the keys unless `header` is off, written at once
// (also when no record follows), then one line a record, with the keys'
// fields in their order. A cell escapes backslash, tab, line feed and
// carriage return as \\, \t, \n and \r; numbers are decimal, flags true or
// false, nothing an empty cell.
//
// JSON lines: one object a record, with its fields as members, in order.
// Text is UTF-8. A name whose bytes are not UTF-8 is given with each bad
// byte as U+FFFD, and its exact bytes follow in a member "<key>_hex" (two
// lower-case hex digits a byte), present only for such names.
class RecordWriter {
 public:
  RecordWriter(std::ostream& out, const OutputOptions& options,
               std::vector<std::string> keys);
  void write(const Record& record);

 private:
  std::ostream& out_;
  OutputFormat format_;
  std::vector<std::string> keys_;
};

// All of `records` through one RecordWriter.
void writeRecords(std::ostream& out, const OutputOptions& options,
                  const std::vector<std::string>& keys,
                  const std::vector<Record>& records);

}  // namespace zeb_tool

#endif  // HOST_ZEB_TOOL_SRC_OUTPUT_RECORDS_H_
