// `sheet`: one HTML page that shows the whole store at a glance, a small
// picture of every bitmap beside its description and state, with what
// `zeb check` finds at the top.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "base/errors.h"
#include "commands/commands.h"
#include "commands/store_findings.h"
#include "names/bitmap_types.h"
#include "output/sheet_page.h"
#include "pictures/common/preview_colours.h"
#include "pictures/common/thumbnail.h"
#include "pictures/png/thumbnail_png.h"
#include "platform/host_files.h"
#include "store/bitmap_data.h"
#include "store/output_guard.h"
#include "store/store.h"

namespace zeb_tool {

namespace {

namespace fs = std::filesystem;
namespace zebi = kest::iface::zebi;

const OptionSpec kOutOption{"--out", "FILE",
                            "the page's file (default zeb-sheet.html; \"-\": "
                            "standard output)"};
const OptionSpec kSizeOption{
    "--size", "N", "the pictures' longer side in pixels (default 160)"};
const OptionSpec kShowSensitiveOption{
    "--show-sensitive", nullptr, "show the pictures of sensitive bitmaps too"};
const OptionSpec kLimitOption{"--limit", "N", "at most N bitmaps on the page"};
const OptionSpec kFromOption{"--from", "ID",
                             "the bitmaps from id ID on (in id order)"};

constexpr char kDefaultSheet[] = "zeb-sheet.html";
constexpr char kPartSuffix[] = ".zeb-part";
constexpr int kDefaultSize = 160;

// The value of `option`, from `least` to `most`; `fallback` when not given.
int numberOption(const Invocation& invocation, const OptionSpec& option,
                 const char* what, int least, int most, int fallback) {
  const auto value = invocation.values.find(option.name);
  if (value == invocation.values.end()) {
    return fallback;
  }
  const int number = parseInt(value->second, what);
  if (number < least || number > most) {
    throw UsageError(std::string(what) + " " + value->second + ": give " +
                     std::to_string(least) + " to " + std::to_string(most));
  }
  return number;
}

struct SheetOptions {
  std::string out = kDefaultSheet;
  int size = kDefaultSize;
  bool showSensitive = false;
  std::size_t limit = 0;
  std::optional<int> fromId;
};

SheetOptions sheetOptions(const Invocation& invocation) {
  SheetOptions options;
  const auto out = invocation.values.find(kOutOption.name);
  if (out != invocation.values.end()) {
    options.out = out->second;
  }
  options.size = numberOption(invocation, kSizeOption, "size", 1,
                              kMaxThumbnailSide, kDefaultSize);
  options.showSensitive =
      invocation.flags.count(kShowSensitiveOption.name) != 0;
  options.limit = static_cast<std::size_t>(
      numberOption(invocation, kLimitOption, "limit", 1, INT_MAX, 0));
  if (invocation.values.count(kFromOption.name) != 0) {
    options.fromId = parseInt(invocation.values.at(kFromOption.name), "id");
  }
  return options;
}

std::string previewLabel(zebi::BitmapType type) {
  return type == zebi::kBitmapTypeYcc
             ? std::string("RGB preview: the ") + kYccPreviewMatrix + " matrix"
             : std::string("RGB preview: converted ") + kCmykPreviewMethod;
}

// Fills the row's picture, or says why it has none. Only a bitmap whose
// file holds its whole pixel data is read: no pixel is made up.
void addPicture(Store& store, const StoredBitmap& bitmap, const DataCheck& data,
                const SheetOptions& options, SheetRow& row) {
  const NameFields& fields = bitmap.fields;
  if (fields.sensitive && !options.showSensitive) {
    row.placeholder = "sensitive: no picture (--show-sensitive shows it)";
    return;
  }
  if (!data.complete()) {
    row.placeholder = data.state == DataState::kIncomplete
                          ? "no picture: only " +
                                std::to_string(data.fileSize) + " of its " +
                                bytesText(data.expected) + " are there"
                          : "no picture: " + data.problem();
    return;
  }
  if (fields.pixelWidth == 0 || fields.pixelHeight == 0) {
    row.placeholder = "no picture: it has no pixels";
    return;
  }
  if (data.expected > INT_MAX) {
    row.placeholder =
        "no picture: its pixel data is larger than a stream of the library "
        "reads (2 GiB)";
    return;
  }
  ThumbnailSink sink(fields.type, fields.pixelWidth, fields.pixelHeight,
                     options.size);
  copyBitmapTo(store, bitmap, sink);
  sink.finish();
  const Thumbnail& thumbnail = sink.thumbnail();
  try {
    row.png = thumbnailPng(thumbnail);
  } catch (const PictureError& error) {
    throw CommandFailed("cannot make the picture of bitmap " +
                        std::to_string(fields.bitmapId) + ": " + error.what());
  }
  row.thumbWidth = thumbnail.width;
  row.thumbHeight = thumbnail.height;
  if (thumbnail.preview) {
    row.pictureLabel = previewLabel(fields.type);
  }
}

SheetRow rowOf(Store& store, const StoredBitmap& bitmap,
               const SheetOptions& options) {
  const NameFields& fields = bitmap.fields;
  SheetRow row;
  row.id = fields.bitmapId;
  row.type = describeType(fields.type);
  row.width = fields.pixelWidth;
  row.height = fields.pixelHeight;
  row.resolutionX = fields.resolutionX;
  row.resolutionY = fields.resolutionY;
  row.sensitive = fields.sensitive;
  row.fileName = std::string(bitmap.fileName);
  row.names = fileNameCount(store, bitmap);
  const DataCheck data = checkData(store, bitmap);
  row.state = data.word();
  row.stateText = data.complete()
                      ? std::string(data.word())
                      : std::string(data.word()) + ": " + data.problem();
  if (bitmapTypeRow(static_cast<int>(fields.type)) == nullptr) {
    row.placeholder = "no picture: the type is not in the type table";
  } else {
    addPicture(store, bitmap, data, options, row);
  }
  return row;
}

// Writes the page to `sink`; returns the rows written.
std::size_t writeSheet(Store& store, const SheetOptions& options,
                       ByteSink& sink) {
  const std::vector<StoredBitmap>& bitmaps = store.bitmaps();
  auto first = bitmaps.begin();
  if (options.fromId) {
    first = std::lower_bound(bitmaps.begin(), bitmaps.end(), *options.fromId,
                             [](const StoredBitmap& bitmap, int id) {
                               return bitmap.fields.bitmapId < id;
                             });
  }
  auto last = bitmaps.end();
  if (options.limit != 0 &&
      static_cast<std::size_t>(last - first) > options.limit) {
    last = first + static_cast<std::ptrdiff_t>(options.limit);
  }
  const StoreFindings findings = findStoreProblems(store);
  SheetHeading heading;
  heading.storeBitmaps = bitmaps.size();
  heading.rows = static_cast<std::size_t>(last - first);
  heading.fromId = options.fromId;
  if (last != bitmaps.end()) {
    heading.nextId = last->fields.bitmapId;
  }
  heading.limit = options.limit;
  heading.size = options.size;
  heading.showSensitive = options.showSensitive;
  heading.sensitiveRows = static_cast<std::size_t>(std::count_if(
      first, last,
      [](const StoredBitmap& bitmap) { return bitmap.fields.sensitive; }));
  heading.checkSummary = findings.summary();
  for (const StrayFile& entry : findings.entries) {
    heading.findings.emplace_back(entry.fileName, entry.reason);
  }
  // The file manager lists a folder in the host's own order: the page
  // sorts, so that it is the same on every host.
  std::sort(heading.findings.begin(), heading.findings.end());
  SheetPage page(sink);
  page.begin(heading);
  for (auto bitmap = first; bitmap != last; ++bitmap) {
    page.addRow(rowOf(store, *bitmap, options));
  }
  page.end(heading);
  return heading.rows;
}

// The page goes to a file beside `path` and is renamed onto it once whole,
// so that a run that fails leaves what was there.
void writeSheetFile(Store& store, const SheetOptions& options,
                    std::size_t& rows) {
  const std::string part = options.out + kPartSuffix;
  requireOutsideStore(store, part);
  std::error_code error;
  // Never written through: a link there could lead anywhere.
  if (fs::symlink_status(part, error).type() != fs::file_type::not_found) {
    fs::remove(part, error);
  }
  {
    HostOutput output(part);
    rows = writeSheet(store, options, output);
    output.finish();
  }
  fs::rename(part, options.out, error);
  if (error) {
    const std::string reason = error.message();
    fs::remove(part, error);
    throw CommandFailed("cannot write '" + options.out + "': " + reason);
  }
}

int runSheet(const Invocation& invocation) {
  const SheetOptions options = sheetOptions(invocation);
  Store store(invocation.store, false, StoreLock::Mode::kShared,
              Recovery::kEveryBitmap);
  requireOutsideStore(store, options.out);
  std::size_t rows = 0;
  const bool standardOutput = isStandardStreamPath(options.out);
  if (standardOutput) {
    HostOutput output(options.out);
    rows = writeSheet(store, options, output);
    output.finish();
  } else {
    writeSheetFile(store, options, rows);
  }
  if (!invocation.quiet && !standardOutput) {
    std::cout << "wrote the sheet of " << rows
              << (rows == 1 ? " bitmap" : " bitmaps") << " to " << options.out
              << "\n";
  }
  return kExitOk;
}

}  // namespace

CommandSpec sheetCommand() {
  return {
      "sheet",
      "",
      0,
      0,
      {kOutOption, kSizeOption, kShowSensitiveOption, kLimitOption,
       kFromOption},
      "make one HTML page that shows every bitmap",
      "Writes one self-contained HTML page (zeb-sheet.html, or --out FILE; "
      "never\n"
      "in the store) with a row for each bitmap in id order: its picture, at\n"
      "most --size pixels on its longer side (1 to " +
          std::to_string(kMaxThumbnailSide) +
          "), its id, type, size,\n"
          "resolutions, flags, state (DATA of zeb ls, and whether its file "
          "has other\n"
          "names) and file name. What zeb check reports comes first, with its\n"
          "counts. Pictures are area averages of the pixel data, read as it\n"
          "streams; ycc and c_cmyk show as the RGB previews of zeb export, and "
          "say\n"
          "so. A bitmap whose file does not hold its whole pixel data has no\n"
          "picture, only what is there; a sensitive bitmap has none unless\n"
          "--show-sensitive is given. --from ID and --limit N page through a\n"
          "large store. The page needs nothing else: its pictures are in it, "
          "its\n"
          "script (a filter by id, type or state) and style are allowed by "
          "their\n"
          "hashes alone, and every name in it is text. The same store gives "
          "the\n"
          "same bytes on every build. The page is written beside FILE, as\n"
          "FILE.zeb-part, and renamed onto it once whole.\n",
      runSheet};
}

}  // namespace zeb_tool
