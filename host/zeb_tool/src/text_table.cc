/*
 * Collects rows of text and lays them out only when printed, since a column's width depends on its
 * longest cell. Widths are found in a first pass over titles and rows; a second pass pads and
 * writes each line.
 */
#include "text_table.h"

#include <algorithm>

namespace zeb_tool {

TextTable::TextTable(std::vector<Column> columns) : columns_(std::move(columns)) {}

void TextTable::addRow(std::vector<std::string> cells) {
  // Short rows gain empty cells and surplus cells are dropped, so print() can index widths and
  // columns by cell position.
  cells.resize(columns_.size());
  rows_.push_back(std::move(cells));
}

void TextTable::print(std::ostream& out, const std::string& indent) const {
  std::vector<std::size_t> widths;
  for (const Column& column : columns_) {
    widths.push_back(column.title.size());
  }
  for (const std::vector<std::string>& row : rows_) {
    for (std::size_t i = 0; i < row.size(); ++i) {
      widths[i] = std::max(widths[i], row[i].size());
    }
  }
  auto printRow = [&](const std::vector<std::string>& cells) {
    std::string line = indent;
    for (std::size_t i = 0; i < cells.size(); ++i) {
      // Never negative, as the width is the maximum over these same cells: "42" in a column of
      // width 5 gets 3 spaces.
      const std::string fill(widths[i] - cells[i].size(), ' ');
      const bool last = i + 1 == cells.size();
      if (columns_[i].align == Align::kRight) {
        line += fill + cells[i];
      } else {
        // No padding after a final left-aligned cell, which keeps trailing blanks off the line.
        line += cells[i] + (last ? std::string() : fill);
      }
      if (!last) {
        line += "  ";
      }
    }
    out << line << '\n';
  };
  std::vector<std::string> titles;
  for (const Column& column : columns_) {
    titles.push_back(column.title);
  }
  printRow(titles);
  for (const std::vector<std::string>& row : rows_) {
    printRow(row);
  }
}

}  // namespace zeb_tool
