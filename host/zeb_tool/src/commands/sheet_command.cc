// `sheet`: one HTML page that shows the whole store at a glance, a small
// picture of every bitmap beside its description and state, with what
// `zeb check` finds at the top.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <iostream>
#include <optional>
#include <string>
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

namespace zebi = kest::iface::zebi;

const OptionSpec kOutOption =
    optText("--out", "FILE", &OptionValues::out,
            "the page's file (default zeb-sheet.html; \"-\": standard "
            "output)");
const OptionSpec kSizeOption =
    optInteger("--size", "N", &OptionValues::size, "size", 1, kMaxThumbnailSide,
               "the pictures' longer side in pixels (default 160)");
const OptionSpec kShowSensitiveOption =
    optFlag("--show-sensitive", &OptionValues::showSensitive,
            "show the pictures of sensitive bitmaps too");
// Starting at 1 keeps 0 free to mean "no limit" in SheetOptions.
const OptionSpec kLimitOption =
    optInteger("--limit", "N", &OptionValues::limit, "limit", 1, INT_MAX,
               "at most N bitmaps on the page");
// The whole int range is allowed because bitmap ids are signed 32-bit numbers, negative ones
// included.
const OptionSpec kFromOption =
    optInteger("--from", "ID", &OptionValues::from, "id", INT_MIN, INT_MAX,
               "the bitmaps from id ID on (in id order)");

// The help texts repeat this name and the size below in words, so a change here needs one there
// too.
constexpr char kDefaultSheet[] = "zeb-sheet.html";
constexpr int kDefaultSize = 160;

struct SheetOptions {
  std::string out = kDefaultSheet;
  int size = kDefaultSize;
  bool showSensitive = false;
  std::size_t limit = 0;
  // Empty means from the first bitmap; no int could stand for that, since each is a possible id.
  std::optional<int> fromId;
};

SheetOptions sheetOptions(const Invocation& invocation) {
  const OptionValues& given = invocation.options;
  SheetOptions options;
  options.out = given.out.value_or(kDefaultSheet);
  options.size = given.size.value_or(kDefaultSize);
  options.showSensitive = given.showSensitive;
  options.limit = static_cast<std::size_t>(given.limit.value_or(0));
  options.fromId = given.from;
  return options;
}

// Every type but ycc gets the CMYK label, so this is called only for a thumbnail marked as a
// preview; a further preview type would need its own branch.
std::string previewLabel(zebi::BitmapType type) {
  return type == zebi::kBitmapTypeYcc
             ? std::string("RGB preview: the ") + kYccPreviewMatrix + " matrix"
             : std::string("RGB preview: converted ") + kCmykPreviewMethod;
}

// Fills the row's picture, or says why it has none. Only a bitmap whose
// file holds its whole pixel data is read: no pixel is made up.
void addPicture(Store& store, const StoredBitmap& bitmap, const DataCheck& data,
                const SheetOptions& options, SheetRow& row,
                std::vector<std::string>& notes) {
  const NameFields& fields = bitmap.fields;
  // Comes first, so that a hidden bitmap's pixels are never read here and its placeholder is the
  // same whatever state its data is in.
  if (fields.sensitive && !options.showSensitive) {
    row.placeholder = "sensitive: no picture (--show-sensitive shows it)";
    return;
  }
  // Only an incomplete file gets the two sizes. A gray bitmap of 640x480 at one byte a pixel
  // expects 307200 bytes; with 1000 in the file, the text says that only 1000 of them are there.
  if (!data.complete()) {
    row.placeholder = data.state == DataState::kIncomplete
                          ? "no picture: only " +
                                std::to_string(data.fileSize) + " of its " +
                                bytesText(data.expected) + " are there"
                          : "no picture: " + data.problem();
    return;
  }
  // A bitmap of 0x480 expects 0 bytes, so an empty size can pass the check above and still leave
  // nothing to average.
  if (fields.pixelWidth == 0 || fields.pixelHeight == 0) {
    row.placeholder = "no picture: it has no pixels";
    return;
  }
  // The limit is 2147483647 bytes: 50000x50000 at one byte a pixel makes 2500000000 and gets no
  // picture, though its data is complete.
  if (data.expected > INT_MAX) {
    row.placeholder =
        "no picture: its pixel data is larger than a stream of the library "
        "reads (2 GiB)";
    return;
  }
  // The sink shrinks the pixels as they stream in. The order matters: copy the whole bitmap, then
  // finish(), and only then take the thumbnail.
  ThumbnailSink sink(fields.type, fields.pixelWidth, fields.pixelHeight,
                     options.size);
  // A file another program took away or changed since the listing costs
  // its row the picture, not the page.
  std::string unread;
  // Just these two exceptions cost only the row; any other leaves this function and ends the page.
  try {
    copyBitmapTo(store, bitmap, sink);
  } catch (const LibraryReported& error) {
    unread = error.what();
  } catch (const CommandFailed& error) {
    unread = error.what();
  }
  // An empty text means the copy succeeded. Otherwise the half-fed sink is dropped unfinished, and
  // the reason goes both into the row and into the notes that runSheet prints at the end.
  if (!unread.empty()) {
    row.placeholder = "no picture: " + unread;
    notes.push_back("bitmap " + std::to_string(fields.bitmapId) +
                    " has no picture on the page: " + unread);
    return;
  }
  sink.finish();
  const Thumbnail& thumbnail = sink.thumbnail();
  // Failing to encode pixels that were read ends the whole command, unlike a file that could not
  // be read: the new exception passes through writeSheet before the output is finished.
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

// Fills the description from the fields read from the file name, so a row is complete even when
// its pixel data is missing or damaged; only the picture depends on the data.
SheetRow rowOf(Store& store, const StoredBitmap& bitmap,
               const SheetOptions& options, std::vector<std::string>& notes) {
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
  // Tested before addPicture, so that the thumbnail code is handed only types that have a row in
  // the table.
  if (bitmapTypeRow(static_cast<int>(fields.type)) == nullptr) {
    row.placeholder = "no picture: the type is not in the type table";
  } else {
    addPicture(store, bitmap, data, options, row, notes);
  }
  return row;
}

// Writes the page to `sink`; returns the rows written. `notes` gets why
// each row that could not be read has no picture.
std::size_t writeSheet(Store& store, const SheetOptions& options,
                       ByteSink& sink, std::vector<std::string>& notes) {
  const std::vector<StoredBitmap>& bitmaps = store.bitmaps();
  auto first = bitmaps.begin();
  if (options.fromId) {
    // The binary search relies on the bitmaps being in id order. With ids 3, 7 and 9, --from 5
    // starts at 7; an id past the last gives a page without rows.
    first = std::lower_bound(bitmaps.begin(), bitmaps.end(), *options.fromId,
                             [](const StoredBitmap& bitmap, int id) {
                               return bitmap.fields.bitmapId < id;
                             });
  }
  auto last = bitmaps.end();
  // Compares before adding, so that the end is never passed. With ids 3, 7 and 9, --from 5 and
  // --limit 1 leave just bitmap 7.
  if (options.limit != 0 &&
      static_cast<std::size_t>(last - first) > options.limit) {
    last = first + static_cast<std::ptrdiff_t>(options.limit);
  }
  // The findings and storeBitmaps cover the whole store, even when the page shows a part of it;
  // rows and sensitiveRows count only the chosen range.
  const StoreFindings findings = findStoreProblems(store);
  SheetHeading heading;
  heading.storeBitmaps = bitmaps.size();
  heading.rows = static_cast<std::size_t>(last - first);
  heading.fromId = options.fromId;
  // The first bitmap left out gives the id for the next page's --from: 9 in the case of ids 3, 7
  // and 9 cut after 7. On the last page there is none, and the end iterator must not be
  // dereferenced.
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
  // Each row is built and handed to the page in turn, so a bitmap is read only when its row comes
  // up, which may be long after the findings were made.
  for (auto bitmap = first; bitmap != last; ++bitmap) {
    page.addRow(rowOf(store, *bitmap, options, notes));
  }
  page.end(heading);
  return heading.rows;
}

int runSheet(const Invocation& invocation) {
  const SheetOptions options = sheetOptions(invocation);
  // Recovery::kEveryBitmap is what findStoreProblems requires, and the shared lock is enough
  // because the command only reads the store.
  Store store(invocation.store, StoreCreation::kMustExist,
              StoreLock::Mode::kShared, Recovery::kEveryBitmap);
  // Done before the output is set up, so that a path inside the store is refused before anything
  // is written.
  requireOutsideStore(store, options.out);
  // A page that fails part way leaves what was at --out as it was.
  HostOutput output(options.out);
  std::vector<std::string> notes;
  const std::size_t rows = writeSheet(store, options, output, notes);
  // Reached only when every row and the page's end were written; an exception before it leaves the
  // old file in place.
  output.finish();
  // The page is whole and says why those rows have no picture: the status
  // stays 0, which promises that the page took its place.
  for (const std::string& note : notes) {
    std::cerr << "zeb sheet: " << note << "\n";
  }
  // With the page on standard output, this line would land behind the HTML, so it is left out.
  if (!invocation.quiet && !isStandardStreamPath(options.out)) {
    std::cout << "wrote the sheet of " << rows
              << (rows == 1 ? " bitmap" : " bitmaps") << " to " << options.out
              << "\n";
  }
  return kExitOk;
}

}  // namespace

// The store effect and use are not given here, so the defaults of CommandSpec apply, unlike in the
// commands that open no store.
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
          "same bytes on every build. FILE is replaced only once the new page\n"
          "is whole and on the disk. A bitmap whose file cannot be read when "
          "its\n"
          "turn comes (another program changed it) has no picture, and its "
          "row\n"
          "says why, as standard error does; the page is still written.\n",
      runSheet};
}

}  // namespace zeb_tool
