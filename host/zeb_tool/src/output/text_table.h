// A plain text table whose columns line up: numbers to the right, words to
// the left.
#ifndef HOST_ZEB_TOOL_SRC_OUTPUT_TEXT_TABLE_H_
#define HOST_ZEB_TOOL_SRC_OUTPUT_TEXT_TABLE_H_

#include <ostream>
#include <string>
#include <vector>

namespace zeb_tool {

class TextTable {
 public:
  enum class Align { kLeft, kRight };

  struct Column {
    std::string title;
    Align align;
  };

  explicit TextTable(std::vector<Column> columns);

  // Room for `count` rows, so that a long table does not grow as it fills.
  void reserveRows(std::size_t count) {
    cells_.reserve(count * columns_.size());
  }
  // One cell per column.
  void addRow(std::vector<std::string> cells);
  void print(std::ostream& out,
             const std::string& indent = std::string()) const;

 private:
  std::vector<Column> columns_;
  // Row after row, each of columns_.size() cells: a table of many rows
  // costs no allocation a row.
  std::vector<std::string> cells_;
};

}  // namespace zeb_tool

#endif  // HOST_ZEB_TOOL_SRC_OUTPUT_TEXT_TABLE_H_
