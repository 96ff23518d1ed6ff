/*
 * Writes a table of a store's bitmaps as one HTML page, piece by piece, to a byte sink. begin
 * opens the document and the table, addRow adds a row to the open table body, and end closes both,
 * so the calls have to come in that order, with begin and end once each. Text from the caller goes
 * through htmlText; numbers and base64 go in as they are, since they hold no markup characters.
 * The style and the script are embedded in the page and admitted by their hashes.
 */
#include "output/sheet_page.h"

#include <cctype>

#include "output/html_text.h"
#include "output/sheet_page_assets.h"

namespace zeb_tool {

namespace {

// A SHA-256 in hex, as CMake gives it, in the base64 a CSP source takes.
std::string hashSource(const char* hex) {
  // Two digits make a byte: "4f" gives 4 * 16 + 15 = 79. Letters may be of either case.
  std::string bytes;
  for (const char* digit = hex; digit[0] != '\0' && digit[1] != '\0';
       digit += 2) {
    const auto value = [](char c) {
      return c <= '9' ? c - '0' : std::tolower(c) - 'a' + 10;
    };
    bytes += static_cast<char>(value(digit[0]) * 16 + value(digit[1]));
  }
  return "'sha256-" + base64(bytes) + "'";
}

std::string number(std::size_t value) { return std::to_string(value); }

// Zero takes the plural, as in "0 bitmaps". The two forms may be whole phrases, such as "bitmap
// is" and "bitmaps are".
std::string plural(std::size_t count, const char* one, const char* many) {
  return number(count) + " " + (count == 1 ? one : many);
}

std::string lowerText(std::string text) {
  for (char& c : text) {
    // The inner cast is needed because std::tolower is undefined for negative values other than
    // EOF, which bytes from 0x80 up become where char is signed.
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return text;
}

// The options that repeat this page's settings in the command for the next one. Each begins with a
// space, so the result can follow the id directly: limit 50, size 128 and no sensitive pictures
// give " --limit 50 --size 128".
std::string pagingText(const SheetHeading& heading) {
  std::string options;
  if (heading.limit != 0) {
    options = " --limit " + number(heading.limit);
  }
  if (heading.size != 0) {
    options += " --size " + std::to_string(heading.size);
  }
  if (heading.showSensitive) {
    options += " --show-sensitive";
  }
  return options;
}

}  // namespace

// Everything is refused except what is listed: one script, one style and data: images, which cover
// the thumbnails and the icon. A style attribute or an inline event handler added to the markup
// would be blocked, as neither matches a hash.
std::string SheetPage::contentSecurityPolicy() {
  return "default-src 'none'; script-src " + hashSource(kSheetScriptSha256) +
         "; style-src " + hashSource(kSheetStyleSha256) +
         "; img-src data:; base-uri 'none'; form-action 'none'";
}

void SheetPage::put(const std::string& text) {
  out_.write(reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

// The counts in the heading are printed before any row, so they have to be final by now. The style
// goes between its tags with nothing added, because the browser hashes exactly that text; even an
// extra line feed would make the policy refuse it.
void SheetPage::begin(const SheetHeading& heading) {
  std::string text =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta http-equiv=\"Content-Security-Policy\" content=\"" +
      htmlText(contentSecurityPolicy()) +
      "\">\n<meta name=\"referrer\" content=\"no-referrer\">\n"
      // An icon of its own, so that no browser asks a server for one.
      "<link rel=\"icon\" href=\"data:,\">\n"
      "<title>zeb sheet: " +
      plural(heading.rows, "bitmap", "bitmaps") + "</title>\n<style>" +
      kSheetStyle + "</style>\n</head>\n<body>\n<h1>zeb sheet</h1>\n";
  text += "<p id=\"summary\">" + plural(heading.rows, "bitmap", "bitmaps") +
          " of the store's " + number(heading.storeBitmaps);
  if (heading.fromId) {
    text += ", from id " + std::to_string(*heading.fromId);
  }
  if (heading.limit != 0) {
    text += ", at most " + number(heading.limit);
  }
  text += "; pictures at most " + std::to_string(heading.size) +
          " pixels on their longer side.</p>\n";
  if (heading.nextId) {
    text += "<p id=\"next\">More follow: zeb sheet --from " +
            std::to_string(*heading.nextId) + htmlText(pagingText(heading)) +
            " gives the next page.</p>\n";
  }
  // One sensitive row that is not shown reads "1 bitmap is sensitive: its picture is left out; zeb
  // sheet --show-sensitive shows it."
  if (heading.sensitiveRows != 0) {
    const bool one = heading.sensitiveRows == 1;
    text += "<p id=\"sensitive-note\">" +
            plural(heading.sensitiveRows, "bitmap is", "bitmaps are") +
            " sensitive: " + (one ? "its picture is" : "their pictures are") +
            (heading.showSensitive
                 ? " shown (--show-sensitive)."
                 : " left out; zeb sheet --show-sensitive shows " +
                       std::string(one ? "it." : "them.")) +
            "</p>\n";
  }
  text += "<section id=\"findings\">\n<h2>What zeb check reports: " +
          plural(heading.findings.size(), "finding", "findings") +
          "</h2>\n<p id=\"check-summary\">" + htmlText(heading.checkSummary) +
          "</p>\n";
  if (!heading.findings.empty()) {
    text += "<ul>\n";
    for (const auto& finding : heading.findings) {
      text += "<li><span class=\"name\">" + htmlText(finding.first) +
              "</span>: <span class=\"problem\">" + htmlText(finding.second) +
              "</span></li>\n";
    }
    text += "</ul>\n";
  }
  // The filter box starts hidden, so that without script the page offers no control that does
  // nothing. The eight column heads have to match the cells of addRow in number and order, and the
  // table body stays open for the rows.
  text +=
      "</section>\n<p id=\"filter-box\" hidden><label for=\"filter\">Show the "
      "bitmaps of an id, type or state:</label> <input id=\"filter\" "
      "type=\"search\" autocomplete=\"off\"> <span id=\"shown\"></span></p>\n"
      "<table id=\"bitmaps\">\n<thead><tr><th>Picture</th><th>ID</th>"
      "<th>Type</th><th>Size</th><th>Resolution</th><th>Flags</th>"
      "<th>State</th><th>File</th></tr></thead>\n<tbody>\n";
  put(text);
}

void SheetPage::addRow(const SheetRow& row) {
  const std::string id = std::to_string(row.id);
  // The data attributes hold the plain values apart from the visible cells: the type in lower
  // case, and the state as its one word without the longer text.
  std::string text = "<tr id=\"bitmap-" + id + "\" data-id=\"" + id +
                     "\" data-type=\"" + htmlText(lowerText(row.type)) +
                     "\" data-state=\"" + htmlText(row.state) +
                     "\">\n<td class=\"picture\">";
  if (!row.png.empty()) {
    // With script a noscript is text, which no browser decodes while it
    // parses: the page's script makes the pictures near the view from it
    // (it takes the data URI and the sizes, never markup). Without script
    // the picture is there as it is.
    text += "<noscript><img src=\"data:image/png;base64," + base64(row.png) +
            "\" width=\"" + std::to_string(row.thumbWidth) + "\" height=\"" +
            std::to_string(row.thumbHeight) + "\" alt=\"bitmap " + id +
            "\" loading=\"lazy\"></noscript>";
    if (!row.pictureLabel.empty()) {
      text += "<span class=\"label\">" + htmlText(row.pictureLabel) + "</span>";
    }
  } else {
    text +=
        "<div class=\"placeholder\">" + htmlText(row.placeholder) + "</div>";
  }
  // The note on hard links goes only into the visible cell. A count of 0, meaning unknown, adds
  // nothing, just as 1 does.
  std::string state = row.stateText;
  if (row.names > 1) {
    state +=
        "; its file has " + std::to_string(row.names) + " names (hard links)";
  }
  text += "</td>\n<td>" + id + "</td><td>" + htmlText(row.type) + "</td><td>" +
          std::to_string(row.width) + "x" + std::to_string(row.height) +
          "</td><td>" + std::to_string(row.resolutionX) + "x" +
          std::to_string(row.resolutionY) + "</td><td>" +
          (row.sensitive ? "sensitive" : "-") + "</td><td>" + htmlText(state) +
          "</td><td class=\"name\">" + htmlText(row.fileName) +
          "</td>\n</tr>\n";
  put(text);
}

// Only the row count of the heading is used here. The script comes after the table, so the rows
// are already parsed when it runs, and like the style it has to stand between its tags unchanged
// to match its hash.
void SheetPage::end(const SheetHeading& heading) {
  std::string text = "</tbody>\n</table>\n";
  if (heading.rows == 0) {
    text += "<p id=\"empty\">No bitmaps to show.</p>\n";
  }
  text +=
      "<script>" + std::string(kSheetScript) + "</script>\n</body>\n</html>\n";
  put(text);
}

}  // namespace zeb_tool
