// The commands with their help texts.
#include <string>
#include <vector>

#include "cli/cli.h"
#include "commands/commands.h"
#include "names/bitmap_types.h"
#include "output/records.h"
#include "pictures/picture_codec.h"
#include "pictures/picture_format.h"
#include "pictures/preview_colours.h"

namespace zeb_tool {

namespace {

// Shared by `new` and `name`, so both show the same help line. The name has to stay the key that
// parseDescription looks up in the invocation's values, "--res"; with another spelling here the
// option would be accepted and its value then not found. The value is a pair such as 600x300,
// horizontal first.
const OptionSpec kResOption{"--res", "XxY",
                            "horizontal and vertical resolution (default 0x0)"};
// The nullptr stands where kResOption has its placeholder "XxY": this option takes no value.
// parseDescription therefore looks for "--sensitive" among the invocation's flags and not among
// its values, and treats its mere presence as true.
const OptionSpec kSensitiveOption{"--sensitive", nullptr, "set the sensitive flag"};

// Appended to the help of the commands that offer formatOption(): ls, info, name, parse and check.
// It begins with a newline because the texts before it already end in one, which leaves a blank
// line between the two paragraphs. It is a plain char array, so the text it is added to must be a
// std::string.
constexpr char kFormatHelp[] =
    "\n"
    "--format tsv prints a header line of field names (unless --no-header) and\n"
    "a line a record, tab-separated; --format json prints one JSON object a\n"
    "line. The README lists the fields.\n";

// The demo's help uses this number twice, for how many types it goes through and for the highest
// id its store must not hold, since it registers one bitmap of each type. Taking both from
// bitmapTypeCount() keeps the text right when a type is added.
std::string countText() { return std::to_string(bitmapTypeCount()); }

// The formats this build lacks, as the last paragraph of a help text.
std::string lackedFormatsParagraph() {
  // The sentence comes without a capital letter and without its full stop, because it gets both
  // here. A newline in front sets it off as a paragraph of its own, as the text before it ends in
  // a newline already.
  std::string sentence = lackedFormats();
  // When no format is lacking, the help of import and export simply ends with its last line,
  // without a blank line or a lone full stop. The test must also come before sentence[0] is
  // changed: in an empty string that is the terminating null, which must not be overwritten.
  if (sentence.empty()) {
    return "";
  }
  // Makes the first letter a capital by its distance from 'a': 'p' is 112, and 112 - 97 + 65 = 80
  // is 'P'. This holds only for a first character from a to z, so lackedFormats() must begin its
  // sentence with a lower-case letter. The arithmetic is done in int, hence the cast back to char.
  sentence[0] = static_cast<char>(sentence[0] - 'a' + 'A');
  return "\n" + sentence + ".\n";
}

}  // namespace

// The table is a local static, so it is built on the first call, once even if several threads ask
// for it, and the help texts made from typeHelpText(), bytesPerPixelText() and
// lackedFormatsParagraph() are put together then and not at program start. Text that changes after
// that first call would not show.
const std::vector<CommandSpec>& commands() {
  // The entries are positional: name, operands as shown, least and greatest number of operands,
  // options, summary, long help, handler and, for new, write, import and rm, a final true. The
  // numbers matter to the handlers, which index operands without checking: runNew and runName read
  // three, runImport and runExport two, while runWrite and runRead test for their optional second
  // one. A maximum of -1 goes with the open-ended ID list of rm. Where a literal is followed by +
  // kFormatHelp, one side is wrapped in std::string, because two character pointers cannot be
  // added.
  static const std::vector<CommandSpec> kCommands = {
      {"new", "ID TYPE WIDTHxHEIGHT", 3, 3, {kResOption, kSensitiveOption},
       "register a bitmap and create its file",
       "Registers a bitmap under ID (a whole number, negative too) with its\n"
       "description and has the file manager create its file in the store,\n"
       "under the name the description gives (see zeb name). The file starts\n"
       "empty: zeb write or zeb import fill it. The store directory is created\n"
       "when it does not exist. Refused when ID is taken.\n"
       "\n" + typeHelpText() +
       "\n"
       "Example: zeb new 17 gray 640x480 --res 600x300 --sensitive\n",
       runNew, true},
      {"write", "ID [FILE]", 1, 2, {},
       "write pixel data from FILE or standard input",
       "Writes the bitmap's pixel data through a stream of the library, from\n"
       "FILE or, without FILE or with \"-\", from standard input. The data must\n"
       "be exactly WIDTH x HEIGHT x (bytes a pixel) bytes, rows from the top:\n" +
       bytesPerPixelText() +
       "At most that many bytes and one more are read. The bitmap's file is\n"
       "emptied before the data goes in, so a run stopped half way leaves it\n"
       "short, which every command that reads it shows. Data of another size\n"
       "is refused; the store stays as it was when the size shows beforehand\n"
       "(a file) or the data fits in 1 MiB, and otherwise the message says\n"
       "that the bitmap is left incomplete.\n",
       runWrite, true},
      {"read", "ID [FILE]", 1, 2, {},
       "read pixel data into FILE or standard output",
       "Reads the bitmap's file through a stream of the library, whole, into\n"
       "FILE or, with \"-\", to standard output (binary). Without FILE it goes\n"
       "to standard output too, unless that is a terminal: then it is refused.\n"
       "Refused when the file does not hold exactly the bitmap's pixel data\n"
       "(not written yet, cut short, too long), and for FILE in the store.\n",
       runRead},
      {"import", "ID FILE", 2, 2,
       {{"--page", "N", "the page of a TIFF of several pages to import, from 1"}},
       "write a picture (PGM, PPM, PNG, TIFF) into a bitmap",
       "Writes a picture into the bitmap, in the format of FILE's extension, of\n"
       "the bitmap's width and height, 8 bits a channel, rows from the top:\n"
       "  .pgm .ppm .pnm  a PGM into a one-byte bitmap (ras, mll, mkro, gray), a\n"
       "                  PPM into an rgb one (binary P5/P6 or plain P2/P3; a\n"
       "                  maximum value below 255 is scaled up); \"-\" reads one\n"
       "                  from standard input\n"
       "  .png            gray into a one-byte bitmap, RGB into an rgb one\n"
       "  .tif .tiff      every type: gray, RGB, YCbCr (ycc), separated CMYK\n"
       "                  (c_cmyk)\n"
       "A FILE without an extension is a PGM or PPM. A PNG of a ycc or c_cmyk\n"
       "bitmap is only a preview and is refused. A palette PNG imports when its\n"
       "colours are all grays (into a one-byte bitmap) or into an rgb one; a PNG\n"
       "with transparency when every pixel is opaque. A TIFF of several pages\n"
       "needs --page N.\n"
       "The picture is read once, so FILE may be a pipe (not for a TIFF, which\n"
       "is read out of order). Its raster goes in as zeb write's data does: a\n"
       "picture whose raster fits in 1 MiB is read and checked whole before the\n"
       "bitmap is written; a larger one that turns out damaged leaves the bitmap\n"
       "incomplete, and the message says so. Any warning of the decoder about\n"
       "the file refuses it. PNG and TIFF rows, rows of tiles or of planes, and\n"
       "an interlaced PNG whole, may take at most 8 MiB.\n" +
           lackedFormatsParagraph(),
       runImport, true},
      {"export", "ID FILE", 2, 2, {},
       "save a bitmap as a picture (PGM, PPM, PNG, TIFF)",
       "Saves the bitmap's pixel data as a picture, in the format of FILE's\n"
       "extension (none, or \"-\" for standard output: a PGM or PPM), rows from\n"
       "the top:\n"
       "  .pgm .ppm .pnm  one-byte types as a PGM, rgb as a PPM\n"
       "  .png            one-byte types as gray, rgb as RGB, ycc and c_cmyk as\n"
       "                  RGB previews\n"
       "  .tif .tiff      every type without loss: ycc as YCbCr, c_cmyk as\n"
       "                  separated CMYK, with the resolutions in dots per inch\n"
       "The previews are for looking at and lose information: ycc is converted\n"
       "with the " + std::string(kYccPreviewMatrix) + " matrix, c_cmyk " +
           kCmykPreviewMethod + ";\n"
       "they are sRGB, and say so. Every other picture holds the samples as\n"
       "they are and names no colour space. A TIFF is deflated with the\n"
       "horizontal predictor. A PNG or TIFF row of more than " +
           std::to_string(kMaxCodecRowBytes) + " bytes is refused.\n"
       "A bitmap whose file does not hold its whole pixel data is refused.\n" +
           lackedFormatsParagraph(),
       runExport},
      {"ls", "", 0, 0, {formatOption(), noHeaderOption()},
       "list the store's bitmaps",
       std::string("Lists every bitmap of the store as a table sorted by id: id, type,\n"
                   "width, height, resolutions, sensitive flag, the size of its file and\n"
                   "whether that holds its pixel data (DATA: complete, unwritten,\n"
                   "incomplete, too-long, none, unknown); a note on standard error says\n"
                   "why for each one that is neither complete nor unwritten. Files that\n"
                   "are not bitmap files are left out (zeb check lists them).\n"
                   "An empty store lists nothing; a note on standard error says so.\n") +
           kFormatHelp,
       runList},
      {"info", "ID", 1, 1, {formatOption(), noHeaderOption()},
       "describe one bitmap",
       std::string("Describes one bitmap as the storage's registry has it, with its file\n"
                   "name, its file's size and the size of its pixel data.\n") +
           kFormatHelp,
       runInfo},
      {"rm", "ID...", 1, -1, {},
       "remove bitmaps and delete their files",
       "Removes the bitmaps and has the file manager delete their files, with\n"
       "one removeBitmaps call for all of them. Every ID must be in the store;\n"
       "otherwise nothing is removed. When some files cannot be deleted, the\n"
       "ones that were are named on standard error.\n",
       runRemove, true},
      {"name", "ID TYPE WIDTHxHEIGHT", 3, 3,
       {kResOption, kSensitiveOption, formatOption(), noHeaderOption()},
       "the file name a description gets",
       "Prints the file name that the library gives a bitmap of this\n"
       "description. Touches no store. Takes any 32-bit numbers, as the\n"
       "library does.\n"
       "\n"
       "Example: zeb name 17 gray 640x480 --res 600x300 --sensitive\n"
       "  prints zeb_5_640_480_17_600_300_4.gray\n" +
           std::string(kFormatHelp),
       runName},
      {"parse", "NAME", 1, 1, {formatOption(), noHeaderOption()},
       "the description a file name carries",
       std::string("Prints the description that the library reads from a bitmap file name,\n"
                   "or says why the name is refused (exit status 1). Touches no store.\n") +
           kFormatHelp,
       runParse},
      {"check", "", 0, 0, {formatOption(), noHeaderOption()},
       "list the store's files that are not bitmap files",
       std::string("Recovers the whole store and lists each file that the storage cannot\n"
                   "take as a bitmap file, with the reason: a name that is not a bitmap\n"
                   "file name, or a second file for one bitmap id; also each folder and\n"
                   "link that has a bitmap file name, and each link that leads nowhere;\n"
                   "then each bitmap file that does not hold its pixel data (cut short or\n"
                   "too long; one not written yet is not listed). Exit status 1 when\n"
                   "there is one. Such files are never changed. With --format tsv or\n"
                   "json the count of files goes to standard error.\n") +
           kFormatHelp,
       runCheck},
      {"demo", "", 0, 0, {{"--out", "DIR", "where the pictures go (default .)"}},
       "the library's main job, end to end",
       "Runs the library's main job and prints each step: registers one bitmap\n"
       "of each of the " + countText() + " types, writes pixel data (a picture for gray and rgb),\n"
       "reads it back and compares, closes the files and stops the storage,\n"
       "starts a second storage as a host after a restart, recovers every file\n"
       "from its name, compares again byte for byte, exports the gray and rgb\n"
       "pictures (zeb-demo-gray.pgm, zeb-demo-rgb.ppm), and removes everything.\n"
       "Works in a fresh temporary store unless --store is given; that store\n"
       "must not hold bitmaps 1 to " + countText() + ".\n",
       runDemo},
      {"help", "[COMMAND]", 0, 1, {},
       "the tool's help, or a command's",
       "Prints the tool's help, or with COMMAND that command's help (as\n"
       "zeb COMMAND --help does).\n",
       runHelp},
  };
  // The caller gets a reference to the one table and not a copy. The vector is const and is not
  // changed after it is built, so a pointer to one of its entries, such as the one runHelp gets
  // from findCommand, stays valid until the program ends.
  return kCommands;
}

}  // namespace zeb_tool
