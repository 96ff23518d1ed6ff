// A plain text table whose columns line up: numbers to the right, words to
// the left.
#ifndef HOST_ZEB_TOOL_SRC_TEXT_TABLE_H_
#define HOST_ZEB_TOOL_SRC_TEXT_TABLE_H_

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

  // One cell per column.
  void addRow(std::vector<std::string> cells);
  void print(std::ostream& out, const std::string& indent = std::string()) const;

 private:
  std::vector<Column> columns_;
  std::vector<std::vector<std::string>> rows_;
};

}  // namespace zeb_tool

#endif  // HOST_ZEB_TOOL_SRC_TEXT_TABLE_H_
