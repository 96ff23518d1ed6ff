/*
 * Lays out titles and cells in columns, each as wide as its longest entry in bytes, with two
 * spaces between them. Rows lie end to end in one vector, so a cell's column is its index modulo
 * the column count; print first scans everything for widths, then writes.
 */
#include "output/text_table.h"

#include <algorithm>

namespace zeb_tool {

TextTable::TextTable(std::vector<Column> columns)
    : columns_(std::move(columns)) {}

void TextTable::addRow(std::vector<std::string> cells) {
  // Short rows gain empty cells and long ones lose the excess, which keeps the flat indexing true.
  cells.resize(columns_.size());
  for (std::string& cell : cells) {
    cells_.push_back(std::move(cell));
  }
}

void TextTable::print(std::ostream& out, const std::string& indent) const {
  const std::size_t count = columns_.size();
  std::vector<std::size_t> widths;
  for (const Column& column : columns_) {
    widths.push_back(column.title.size());
  }
  for (std::size_t at = 0; at < cells_.size(); ++at) {
    // With 3 columns, cell 7 belongs to column 1 of row 2.
    widths[at % count] = std::max(widths[at % count], cells_[at].size());
  }
  std::string line;  // one buffer for every line of a long table
  auto printRow = [&](auto cellOf) {
    line = indent;
    for (std::size_t i = 0; i < count; ++i) {
      const std::string& cell = cellOf(i);
      const std::size_t fill = widths[i] - cell.size();
      const bool last = i + 1 == count;
      if (columns_[i].align == Align::kRight) {
        line.append(fill, ' ');
        line += cell;
      } else {
        line += cell;
        // Nothing follows the last column, so its fill is left out.
        if (!last) {
          line.append(fill, ' ');
        }
      }
      if (!last) {
        line += "  ";
      }
    }
    line += '\n';
    out << line;
  };
  printRow(
      [&](std::size_t i) -> const std::string& { return columns_[i].title; });
  for (std::size_t row = 0; row < cells_.size(); row += count) {
    printRow(
        [&](std::size_t i) -> const std::string& { return cells_[row + i]; });
  }
}

}  // namespace zeb_tool
