// `write`, `read`, `import` and `export`: pixel data and pictures into a
// bitmap and out of it, all through the bitmap's one data path.
#include <iostream>
#include <string>

#include "base/errors.h"
#include "commands/bitmap_description.h"
#include "commands/commands.h"
#include "names/bitmap_types.h"
#include "pictures/common/picture_codec.h"
#include "pictures/common/picture_format.h"
#include "pictures/common/picture_transfer.h"
#include "pictures/png/png_resolution.h"
#include "pictures/common/preview_colours.h"
#include "platform/host_files.h"
#include "platform/standard_streams.h"
#include "store/bitmap_data.h"
#include "store/input_guard.h"
#include "store/output_guard.h"
#include "store/store.h"

namespace zeb_tool {

namespace {

// --page's value, a page number from 1 to INT_MAX; its messages say so in
// pages, not in the int range the number is held in.
int parsePage(const std::string& word) {
  // Is 1 only when exactly one sign leads the word: "+5" gives 1 and "5" gives 0. For "--5" the
  // first other character is at 2, so the result is 0 and the digit test below refuses the signs.
  const std::size_t digits = word.find_first_not_of("+-") == 1 ? 1 : 0;
  // The size test refuses the empty word, which also makes word[0] below valid. A lone "+" fails
  // too: it counts as no leading sign and is not a digit.
  const bool number =
      word.size() > digits &&
      word.find_first_not_of("0123456789", digits) == std::string::npos;
  if (!number) {
    throw UsageError("bad page '" + word +
                     "': expected a page number from 1 to 2147483647");
  }
  // Catches every negative word, "-0" included, and every spelling of zero, such as "0", "000" and
  // "+0".
  if (word[0] == '-' ||
      word.find_first_not_of('0', digits) == std::string::npos) {
    throw UsageError("page " + word + ": pages are counted from 1");
  }
  // Drops the sign and the leading zeros: "+007" becomes "7". A digit other than zero is sure to
  // be found, as zeros alone were refused above.
  const std::string significant =
      word.substr(word.find_first_not_of('0', digits));
  // Without leading zeros, more than ten digits is always too large. Two texts of ten digits
  // compare as their numbers do, so "2147483648" is refused and "2147483647" passes, with no
  // conversion that could overflow.
  if (significant.size() > 10 ||
      (significant.size() == 10 && significant > "2147483647")) {
    throw UsageError("page " + word +
                     ": --page counts pages from 1 to 2147483647");
  }
  // Cannot throw: the text is digits only and at most INT_MAX.
  return std::stoi(significant);
}

// Uses the overload with its own reader, so parsePage alone sets the limits. It never gives 0,
// which leaves 0 free for runImport to mean that no page was given.
const OptionSpec kPageOption =
    optInteger("--page", "N", &OptionValues::page, parsePage,
               "the page of a TIFF of several pages to import, from 1");

// The formats this build lacks, as the last paragraph of a help text.
std::string lackedFormatsParagraph() {
  std::string sentence = lackedFormats();
  // With no format lacking, the help text gets nothing added, not even an empty line.
  if (sentence.empty()) {
    return "";
  }
  // Turns the first letter into a capital, 'p' into 'P' for instance. This works only while the
  // sentence starts with a lower-case ASCII letter.
  sentence[0] = static_cast<char>(sentence[0] - 'a' + 'A');
  return "\n" + sentence + ".\n";
}

// A Netpbm picture of one-byte pixels is a PGM, of rgb ones a PPM; a file
// named .pgm or .ppm must be the one its name says.
void requireNetpbmExtensionOfType(const NameFields& fields,
                                  const std::string& path) {
  const std::string extension = lowerExtension(path);
  const BitmapTypeRow* row = bitmapTypeRow(static_cast<int>(fields.type));
  // Lets other names through, .pnm among them, since that extension does not say which of the two
  // formats the file holds. A type without a row is not judged here either.
  if (row == nullptr || (extension != "pgm" && extension != "ppm")) {
    return;
  }
  const bool gray = row->bytesPerPixel == 1;
  // Both sides are true for a one-byte bitmap and .pgm, both false for a wider one and .ppm;
  // either way the name fits. An rgb bitmap saved to x.pgm gives false against true and goes on to
  // the error.
  if (gray == (extension == "pgm")) {
    return;
  }
  // Past the test above, the extension is the opposite of what the bitmap needs, so `gray` alone
  // tells both: for a gray bitmap the file names a PPM and should be a .pgm.
  throw CommandFailed("'" + path + "' names a " + (gray ? "PPM" : "PGM") +
                      ", and a " + describeType(fields.type) +
                      " bitmap is saved as a " + (gray ? "PGM" : "PPM") +
                      ": give FILE the extension " + (gray ? ".pgm" : ".ppm") +
                      " (or .pnm)");
}

int runWrite(const Invocation& invocation) {
  // The command line is checked whole before the store is opened.
  const int bitmapId = parseInt(invocation.operands[0], "bitmap id");
  // Writing needs the lock alone, so that no other run reads the bitmap while its file is emptied
  // and filled.
  Store store(invocation.store, StoreCreation::kMustExist,
              StoreLock::Mode::kExclusive, Recovery::kWhenRequired);
  const StoredBitmap& bitmap = store.require(bitmapId);
  // An empty path stands for a FILE that was not given, which means standard input.
  const std::string path =
      invocation.operands.size() > 1 ? invocation.operands[1] : "";
  HostInput input(path);
  // The guard takes the open stream as well as the path, so the input is opened first. It must
  // come before writeBitmapFrom, which empties the bitmap's file: an input that was that same file
  // would be lost before it was read.
  requireInputOutsideStore(store, path, input.stream());
  writeBitmapFrom(store, bitmap, input);
  if (!invocation.quiet) {
    // The number is computed from the description, not counted. It is true because data of another
    // size is refused, so this line is reached only after exactly that many bytes.
    std::cout << "wrote " << expectedDataSize(bitmap.fields)
              << " bytes to bitmap " << bitmap.fields.bitmapId << "\n";
  }
  return kExitOk;
}

int runRead(const Invocation& invocation) {
  const int bitmapId = parseInt(invocation.operands[0], "bitmap id");
  // A shared lock is enough, as the store is only read: several reads can run side by side, while
  // a run that changes the store has to wait.
  Store store(invocation.store, StoreCreation::kMustExist,
              StoreLock::Mode::kShared, Recovery::kWhenRequired);
  const StoredBitmap& bitmap = store.require(bitmapId);
  const std::string path =
      invocation.operands.size() > 1 ? invocation.operands[1] : "";
  requireOutsideStore(store, path);
  // Only a missing FILE is refused on a terminal; "-" asks for standard output outright and
  // passes.
  if (path.empty() && standardOutputIsTerminal()) {
    throw CommandFailed(
        "standard output is a terminal, and pixel data is binary; give a "
        "FILE, or \"-\" to write it there all the same");
  }
  // Comes before the output is opened, so a bitmap that is short or too long is refused before
  // FILE is touched.
  requireCompleteData(store, bitmap);
  HostOutput output(path);
  copyBitmapTo(store, bitmap, output);
  // Completes the output, and so must follow the whole copy. A throw from copyBitmapTo skips it,
  // and an existing FILE keeps its old content.
  output.finish();
  // With no path or with "-" the pixel data went to standard output, where a sentence would end up
  // mixed into it.
  if (!invocation.quiet && !path.empty() && path != "-") {
    std::cout << "read " << expectedDataSize(bitmap.fields)
              << " bytes of bitmap " << bitmap.fields.bitmapId << " into "
              << path << "\n";
  }
  return kExitOk;
}

int runImport(const Invocation& invocation) {
  const int bitmapId = parseInt(invocation.operands[0], "bitmap id");
  // 0 means that --page was not given, as pages count from 1.
  const int page = invocation.options.page.value_or(0);
  Store store(invocation.store, StoreCreation::kMustExist,
              StoreLock::Mode::kExclusive, Recovery::kWhenRequired);
  const StoredBitmap& bitmap = store.require(bitmapId);
  const std::string& path = invocation.operands[1];
  // Here only the path can be checked, since importPicture opens the file itself. The check comes
  // first because the import writes into the store.
  requireInputPathOutsideStore(store, path);
  // Gives back a short account of the picture, which the success line shows in brackets.
  const std::string picture = importPicture(store, bitmap, path, page);
  if (invocation.quiet) {
    return kExitOk;
  }
  std::cout << "imported " << path << " (" << picture << ") into bitmap "
            << bitmap.fields.bitmapId << "\n";
  return kExitOk;
}

int runExport(const Invocation& invocation) {
  const int bitmapId = parseInt(invocation.operands[0], "bitmap id");
  Store store(invocation.store, StoreCreation::kMustExist,
              StoreLock::Mode::kShared, Recovery::kWhenRequired);
  const StoredBitmap& bitmap = store.require(bitmapId);
  const std::string& path = invocation.operands[1];
  requireOutsideStore(store, path);
  // Unlike in runRead, FILE is a required operand, so standard output is always asked for with
  // "-"; a terminal is refused even so.
  if (path == "-" && standardOutputIsTerminal()) {
    throw CommandFailed(
        "standard output is a terminal, and a picture is binary; give a "
        "FILE, or send standard output to one");
  }
  // The plan needs only the description and the path. A FILE name that does not suit the bitmap is
  // therefore refused before its data is looked at and before any output is written.
  const PicturePlan plan = planExport(bitmap.fields, path);
  requireNetpbmExtensionOfType(bitmap.fields, path);
  // Must pass before exportPicture starts, so that no picture is made from a bitmap whose data is
  // cut short.
  requireCompleteData(store, bitmap);
  const std::string picture = exportPicture(store, bitmap, path, plan);
  // On standard output the picture is all there is.
  if (invocation.quiet || path == "-") {
    return kExitOk;
  }
  std::cout << "exported bitmap " << bitmap.fields.bitmapId << " to " << path
            << " (" << picture << ")\n";
  return kExitOk;
}

}  // namespace

// One or two operands: runWrite tests for the second before it reads it. The table of bytes a
// pixel comes from bytesPerPixelText, so this help need not repeat it by hand.
CommandSpec writeCommand() {
  return {
      "write",
      "ID [FILE]",
      1,
      2,
      {},
      "write pixel data from FILE or standard input",
      "Writes the bitmap's pixel data through a stream of the library, from\n"
      "FILE or, without FILE or with \"-\", from standard input. The data "
      "must\n"
      "be exactly WIDTH x HEIGHT x (bytes a pixel) bytes, rows from the "
      "top:\n" +
          bytesPerPixelText() +
          "At most that many bytes and one more are read. The bitmap's file "
          "is\n"
          "emptied before the data goes in, so a run stopped half way leaves "
          "it\n"
          "short, which every command that reads it shows. Data of another "
          "size\n"
          "is refused; the store stays as it was when the size shows "
          "beforehand\n"
          "(a file) or the data fits in 1 MiB, and otherwise the message says\n"
          "that the bitmap is left incomplete.\n",
      runWrite,
      StoreEffect::kChanged};
}

// Names no effect, so the default kUnchanged holds: a failure after the run has no change of the
// store to tell of.
CommandSpec readCommand() {
  return {
      "read",
      "ID [FILE]",
      1,
      2,
      {},
      "read pixel data into FILE or standard output",
      "Reads the bitmap's file through a stream of the library, whole, into\n"
      "FILE or, with \"-\", to standard output (binary). Without FILE it goes\n"
      "to standard output too, unless that is a terminal: then it is refused.\n"
      "Refused when the file does not hold exactly the bitmap's pixel data\n"
      "(not written yet, cut short, too long), and for FILE in the store.\n"
      "FILE is replaced only once the new one is whole and on the disk: a\n"
      "read that fails leaves it as it was. A FIFO or a device is written\n"
      "straight through.\n",
      runRead};
}

// Both operands are required, so runImport reads operand 1 without a test. The closing paragraph
// names the formats this build lacks and is empty when it lacks none, so the text before it must
// end its own line.
CommandSpec importCommand() {
  return {
      "import",
      "ID FILE",
      2,
      2,
      {kPageOption},
      "write a picture (PGM, PPM, PNG, TIFF) into a bitmap",
      "Writes a picture into the bitmap, in the format of FILE's extension, "
      "of\n"
      "the bitmap's width and height, 8 bits a channel, rows from the top:\n"
      "  .pgm .ppm .pnm  a PGM into a one-byte bitmap (ras, mll, mkro, gray), "
      "a\n"
      "                  PPM into an rgb one (binary P5/P6 or plain P2/P3; a\n"
      "                  maximum value below 255 is scaled up); \"-\" reads "
      "one\n"
      "                  from standard input\n"
      "  .png            gray into a one-byte bitmap, RGB into an rgb one\n"
      "  .tif .tiff      every type: gray, RGB, YCbCr (ycc), separated CMYK\n"
      "                  (c_cmyk)\n"
      "A FILE without an extension is a PGM or PPM. A PNG of a ycc or c_cmyk\n"
      "bitmap is only a preview and is refused. A palette PNG imports when "
      "its\n"
      "colours are all grays (into a one-byte bitmap) or into an rgb one; a "
      "PNG\n"
      "with transparency when every pixel is opaque. A TIFF of several pages\n"
      "needs --page N.\n"
      "The picture is read once, so FILE may be a pipe (not for a TIFF, which\n"
      "is read out of order). Its raster goes in as zeb write's data does: a\n"
      "picture whose raster fits in 1 MiB is read and checked whole before "
      "the\n"
      "bitmap is written; a larger one that turns out damaged leaves the "
      "bitmap\n"
      "incomplete, and the message says so. Any warning of the decoder about\n"
      "the file refuses it. PNG and TIFF rows, rows of tiles or of planes, "
      "and\n"
      "an interlaced PNG whole, may take at most 8 MiB.\n" +
          lackedFormatsParagraph(),
      runImport,
      StoreEffect::kChanged};
}

// The preview methods, the row limit and the highest PNG resolution are put in from the constants
// of the picture code, so the help follows when they change. The line breaks around them are
// fixed, so a much longer value makes its line longer.
CommandSpec exportCommand() {
  return {
      "export",
      "ID FILE",
      2,
      2,
      {},
      "save a bitmap as a picture (PGM, PPM, PNG, TIFF)",
      "Saves the bitmap's pixel data as a picture, in the format of FILE's\n"
      "extension (none, or \"-\" for standard output: a PGM or PPM), rows "
      "from\n"
      "the top:\n"
      "  .pgm .ppm .pnm  one-byte types as a PGM, rgb as a PPM\n"
      "  .png            one-byte types as gray, rgb as RGB, ycc and c_cmyk "
      "as\n"
      "                  RGB previews\n"
      "  .tif .tiff      every type without loss: ycc as YCbCr, c_cmyk as\n"
      "                  separated CMYK, with the resolutions in dots per "
      "inch\n"
      "The previews are for looking at and lose information: ycc is converted\n"
      "with the " +
          std::string(kYccPreviewMatrix) + " matrix, c_cmyk " +
          kCmykPreviewMethod +
          ";\n"
          "they are sRGB, and say so. Every other picture holds the samples "
          "as\n"
          "they are and names no colour space. A TIFF is deflated with the\n"
          "horizontal predictor. A PNG or TIFF row of more than " +
          std::to_string(kMaxCodecRowBytes) +
          " bytes is refused.\n"
          "A bitmap whose file does not hold its whole pixel data is "
          "refused,\n"
          "and so is one of no pixels. FILE is replaced only once the new\n"
          "picture is whole and on the disk: an export that fails leaves it "
          "as\n"
          "it was. A FIFO or a device is written straight through (not a "
          "TIFF,\n"
          "which is written with seeks back). A PNG says at most " +
          std::to_string(kMaxPngDotsPerInch) +
          " dots per\n"
          "inch; more is written as that, with a note.\n" +
          lackedFormatsParagraph(),
      runExport};
}

}  // namespace zeb_tool
