// The page of `zeb sheet`: one self-contained HTML file that shows a store
// at a glance. It takes every name as data (output/html_text.h), allows no
// script or style but its own, by hash, and no request but its own data:
// pictures; everything shows without script, which only adds the filter
// and makes the pictures as they come near the view, so that a page of
// many opens quickly.
// The page holds no time and no path, so the same store gives the same
// bytes on every build.
#ifndef HOST_ZEB_TOOL_SRC_OUTPUT_SHEET_PAGE_H_
#define HOST_ZEB_TOOL_SRC_OUTPUT_SHEET_PAGE_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/byte_stream.h"

namespace zeb_tool {

// What the page says above its rows.
struct SheetHeading {
  std::size_t storeBitmaps = 0;  // in the whole store
  std::size_t rows = 0;          // on this page
  std::optional<int> fromId;     // --from, when given
  std::optional<int> nextId;     // the first id of the next page
  std::size_t limit = 0;         // --limit; 0: none
  int size = 0;                  // the thumbnails' longer side
  bool showSensitive = false;
  std::size_t sensitiveRows = 0;  // rows of sensitive bitmaps
  // What `zeb check` reports: its summary line, then file and problem.
  std::string checkSummary;
  std::vector<std::pair<std::string, std::string>> findings;
};

// One bitmap's row.
struct SheetRow {
  int id = 0;
  std::string type;       // "3 gray"
  std::string state;      // "complete", "incomplete", ...: one word
  std::string stateText;  // what the state column says
  int width = 0;
  int height = 0;
  int resolutionX = 0;
  int resolutionY = 0;
  bool sensitive = false;
  std::string fileName;     // any bytes
  std::uint64_t names = 1;  // of its file; 0 when unknown
  // The thumbnail's PNG, or empty with `placeholder` saying why.
  std::string png;
  int thumbWidth = 0;
  int thumbHeight = 0;
  std::string pictureLabel;  // under a picture ("RGB preview ..."), or none
  std::string placeholder;
};

class SheetPage {
 public:
  // Writes to `out`; the page is whole once end() has run.
  explicit SheetPage(ByteSink& out) : out_(out) {}

  void begin(const SheetHeading& heading);
  void addRow(const SheetRow& row);
  void end(const SheetHeading& heading);

  // The page's Content-Security-Policy.
  static std::string contentSecurityPolicy();

 private:
  void put(const std::string& text);

  ByteSink& out_;
};

}  // namespace zeb_tool

#endif  // HOST_ZEB_TOOL_SRC_OUTPUT_SHEET_PAGE_H_
