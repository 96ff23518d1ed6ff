// `zeb demo`: the library's main job, end to end, on a real store.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "base/errors.h"
#include "base/memory_bytes.h"
#include "base/reports.h"
#include "commands/commands.h"
#include "kest/iface/zebi/bitmap_info.h"
#include "names/bitmap_types.h"
#include "names/name_check.h"
#include "output/text_table.h"
#include "pictures/common/picture_transfer.h"
#include "store/bitmap_data.h"
#include "store/store.h"
#include "zeb_host/path_text.h"

namespace zeb_tool {

namespace zebi = kest::iface::zebi;
namespace fs = std::filesystem;

namespace {

// This total is printed in every step heading, while the step numbers themselves are literals in
// runSteps(), so adding or dropping a step means changing both places.
constexpr int kSteps = 8;

const OptionSpec kOutOption = optText("--out", "DIR", &OptionValues::out,
                                      "where the pictures go (default .)");

// One bitmap of the demo and what is expected of it. demoBitmaps() sets `fields` and `data`;
// `fileName` stays empty until registerEach() fills it in, so stored() names a real file only from
// step 2 on.
struct DemoBitmap {
  NameFields fields;
  std::vector<unsigned char> data;
  std::string fileName;

  // The bitmap as a store holds it, for the data path.
  StoredBitmap stored() const { return {0, fileName, fields}; }
};

// Whether the bitmap's file holds exactly `data`: read through the data
// path and compared piece by piece.
bool holdsData(Store& store, const DemoBitmap& bitmap) {
  // The sink compares while the copy runs, so matches() is asked after copyBitmapTo() has returned
  // and the pieces have gone through.
  MatchingSink sink(bitmap.data);
  copyBitmapTo(store, bitmap.stored(), sink);
  return sink.matches();
}

// "8": how many bitmaps the demo makes, one of each type.
std::string countText() { return std::to_string(bitmapTypeCount()); }

// A picture with something to look at: a gradient, rings and a disc.
std::vector<unsigned char> grayPicture(int width, int height) {
  std::vector<unsigned char> pixels;
  pixels.reserve(static_cast<std::size_t>(width) * height);
  const double cx = width / 2.0;
  const double cy = height / 2.0;
  // For the demo's 256 x 192 picture the disc has a radius of 192 * 0.35 = 67.2 pixels, so it fits
  // inside with gradient left around it.
  const double radius = std::min(width, height) * 0.35;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Adding 0.5 measures from the middle of the pixel. With a width of 256 the centre is at
      // 128, and columns 127 and 128 both lie 0.5 away from it, which keeps the rings symmetric.
      const double r = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
      // Dividing by width - 1 makes the last column reach exactly 255. The width therefore has to
      // be at least 2.
      double value = 255.0 * x / (width - 1);
      if (r < radius) {
        // The cosine makes two full turns from the centre to the edge: 255 in the middle, 0 at a
        // quarter of the radius, 255 at half, 0 at three quarters and 255 again at the edge. The
        // result stays within 0 to 255, so the rounded value fits a byte.
        value = 127.5 + 127.5 * std::cos(r / radius * 3.14159265 * 4.0);
      }
      pixels.push_back(static_cast<unsigned char>(std::lround(value)));
    }
  }
  return pixels;
}

// Red grows to the right, green downwards, blue inside a disc.
std::vector<unsigned char> rgbPicture(int width, int height) {
  std::vector<unsigned char> pixels;
  pixels.reserve(static_cast<std::size_t>(width) * height * 3);
  const double cx = width / 2.0;
  const double cy = height / 2.0;
  const double radius = std::min(width, height) * 0.4;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const double r = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
      // Whole-number division: at a width of 256 red equals the column, and at a height of 192
      // green runs from 0 in the top row to 255 * 191 / 191 = 255 in the bottom one. A width or
      // height of 1 would divide by zero.
      pixels.push_back(static_cast<unsigned char>(255 * x / (width - 1)));
      pixels.push_back(static_cast<unsigned char>(255 * y / (height - 1)));
      // Blue falls from nearly 255 at the centre to just above 55 at the edge of the disc and is 0
      // outside. It is pushed last, which gives three bytes per pixel in the order red, green,
      // blue.
      pixels.push_back(
          r < radius ? static_cast<unsigned char>(255 - 200 * r / radius) : 0);
    }
  }
  return pixels;
}

// Bytes that no two bitmaps share, so that a mix-up cannot pass.
std::vector<unsigned char> patternData(std::size_t size, std::uint32_t salt) {
  std::vector<unsigned char> data(size);
  // Multiplying by an odd number modulo 2^32 keeps different salts apart, so two bitmaps never
  // start from the same state. A state of 0 must not occur: the shifts and xors below would leave
  // it at 0 and fill the data with zeros. The salts used here, type + 1, don't lead to it.
  std::uint32_t state = salt * 2654435761u + 1;
  for (unsigned char& byte : data) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    byte = static_cast<unsigned char>(state);
  }
  return data;
}

// Makes one bitmap for each type number from 0 up, with the id one higher. The ids thus run from 1
// to bitmapTypeCount(), the range that requireFreeIds() and the help text name.
std::vector<DemoBitmap> demoBitmaps() {
  std::vector<DemoBitmap> bitmaps;
  for (int type = 0; type < bitmapTypeCount(); ++type) {
    DemoBitmap bitmap;
    NameFields& fields = bitmap.fields;
    fields.bitmapId = type + 1;
    fields.type = static_cast<zebi::BitmapType>(type);
    const bool picture = fields.type == zebi::kBitmapTypeGray ||
                         fields.type == zebi::kBitmapTypeRgb;
    // The size depends on the type number, so that descriptions swapped between two bitmaps are
    // noticed: type 0 would get 40 x 30 and type 3 would get 64 x 42, unless it is one of the two
    // pictures.
    fields.pixelWidth = picture ? 256 : 40 + 8 * type;
    fields.pixelHeight = picture ? 192 : 30 + 4 * type;
    // Even types get 300 x 300 and odd ones 600 x 300, so exchanging the two directions shows for
    // the odd ones. The sensitive flag follows another rhythm, being set for types 0, 3, 6 and so
    // on.
    fields.resolutionX = type % 2 == 0 ? 300 : 600;
    fields.resolutionY = 300;
    fields.sensitive = type % 3 == 0;
    if (fields.type == zebi::kBitmapTypeGray) {
      bitmap.data = grayPicture(fields.pixelWidth, fields.pixelHeight);
    } else if (fields.type == zebi::kBitmapTypeRgb) {
      bitmap.data = rgbPicture(fields.pixelWidth, fields.pixelHeight);
    } else {
      // patternData() is given the size that the type calls for. The two picture functions work
      // theirs out themselves: 256 * 192 = 49152 bytes for gray and three times that, 147456, for
      // rgb.
      bitmap.data =
          patternData(static_cast<std::size_t>(pixelDataSize(
                          fields.type, fields.pixelWidth, fields.pixelHeight)),
                      static_cast<std::uint32_t>(type + 1));
    }
    bitmaps.push_back(std::move(bitmap));
  }
  return bitmaps;
}

std::string freshTemporaryStore() {
  std::error_code error;
  const fs::path base = fs::temp_directory_path(error);
  if (error) {
    throw CommandFailed("no temporary directory: " + error.message());
  }
  std::mt19937 random(static_cast<std::uint32_t>(
      std::chrono::steady_clock::now().time_since_epoch().count()));
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path candidate =
        base / ("zeb-demo-" + std::to_string(random() % 1000000));
    // create_directory() returns true just when it made the directory itself. A name that is taken
    // gives false and the loop draws another one, so the directory handed back is new and empty.
    // Other failures also use up an attempt, and after 100 of them the demo gives up.
    if (fs::create_directory(candidate, error)) {
      return candidate.string();
    }
  }
  throw CommandFailed("cannot create a temporary store in " + base.string());
}

void step(int number, const std::string& text) {
  std::cout << "[" << number << "/" << kSteps << "] " << text << "\n";
}

// The id is left out, because requireRecovered() asks for the description by that id.
bool sameDescription(const zebi::BitmapInfo& info, const NameFields& fields) {
  return info.getType() == fields.type &&
         info.getPixelWidth() == fields.pixelWidth &&
         info.getPixelHeight() == fields.pixelHeight &&
         info.getResolutionX() == fields.resolutionX &&
         info.getResolutionY() == fields.resolutionY &&
         info.getSensitive() == fields.sensitive;
}

std::string bitmapText(const DemoBitmap& bitmap) {
  return "bitmap " + std::to_string(bitmap.fields.bitmapId);
}

// Step 1: the demo's ids must be free in the store it was given.
void requireFreeIds(const Store& store,
                    const std::vector<DemoBitmap>& bitmaps) {
  // Done before the first newBitmap(), so a store that already uses one of the ids is turned down
  // before the demo registers anything in it.
  for (const DemoBitmap& bitmap : bitmaps) {
    if (store.find(bitmap.fields.bitmapId) != nullptr) {
      throw CommandFailed("the store holds " + bitmapText(bitmap) +
                          " already; the demo uses ids 1 to " + countText() +
                          " (give it an empty --store)");
    }
  }
  std::cout << "      " << store.bitmaps().size()
            << " bitmaps there before the demo\n";
}

// Step 2.
void registerEach(Store& store, std::vector<DemoBitmap>& bitmaps,
                  const ReportWatch& reports) {
  for (DemoBitmap& bitmap : bitmaps) {
    const NameFields& fields = bitmap.fields;
    store.storage().newBitmap(toBitmapInfo(fields));
    // The outcome of newBitmap() is looked at through the report watch first, and the created file
    // is read in the same round, before the next registration can replace it.
    reports.check("registering " + bitmapText(bitmap));
    const CreatedFile& created = store.lastCreatedFile();
    // Copied before the check below so that the message can name the file. Later steps need it
    // too: stored() reads through it, step 5 compares it and step 8 looks for it.
    bitmap.fileName = created.name;
    if (!created.created) {
      throw CommandFailed("the file manager holds no file " + bitmap.fileName);
    }
    const std::string type = describeType(fields.type);
    // Pads the type to 8 columns. The sizes are unsigned, so without the test a type longer than 8
    // characters would wrap around to a huge count of spaces.
    std::cout << "      " << bitmapText(bitmap) << "  " << type
              << std::string(type.size() < 8 ? 8 - type.size() : 0, ' ')
              << " -> " << bitmap.fileName << "\n";
  }
}

// Step 3.
void writeAndReadBack(Store& store, const std::vector<DemoBitmap>& bitmaps) {
  for (const DemoBitmap& bitmap : bitmaps) {
    MemorySource source(bitmap.data, "the demo's data");
    writeBitmapFrom(store, bitmap.stored(), source);
    // This reads in the storage that did the writing, before its files are closed.
    // compareAfterRestart() repeats the comparison in the second storage.
    if (!holdsData(store, bitmap)) {
      throw CommandFailed(bitmapText(bitmap) +
                          " read back differs from what was written");
    }
    std::cout << "      " << bitmapText(bitmap) << "  " << bitmap.data.size()
              << " bytes written, read back equal\n";
  }
}

// Step 4.
void closeAndStop(Store& store, const std::vector<DemoBitmap>& bitmaps,
                  const ReportWatch& reports) {
  for (const DemoBitmap& bitmap : bitmaps) {
    store.storage().closeBitmapFile(bitmap.fields.bitmapId, 0);
  }
  // One check after the loop covers the closing as a whole, so its message names no single bitmap.
  // It comes before release(), which ends the storage.
  reports.check("closing the files");
  store.release();
}

// Step 5: each bitmap is back, under its file, with its whole description.
void requireRecovered(Store& store, const std::vector<DemoBitmap>& bitmaps,
                      const ReportWatch& reports) {
  for (const DemoBitmap& bitmap : bitmaps) {
    const StoredBitmap* stored = store.find(bitmap.fields.bitmapId);
    // Finding the id is not enough: a bitmap that came back under another file than the one noted
    // in step 2 also counts as not recovered.
    if (stored == nullptr || stored->fileName != bitmap.fileName) {
      throw CommandFailed(bitmapText(bitmap) + " was not recovered from " +
                          bitmap.fileName);
    }
    // Just the id is filled in beforehand, so the description compared below has to come from the
    // storage's answer.
    zebi::BitmapInfo info;
    info.setBitmapId(bitmap.fields.bitmapId);
    store.storage().getBitmapInfo(info);
    reports.check("describing " + bitmapText(bitmap));
    if (!sameDescription(info, bitmap.fields)) {
      throw CommandFailed(bitmapText(bitmap) +
                          " was recovered with another description");
    }
  }
  // Printing the same count twice is right here, as a bitmap that failed has already thrown in the
  // loop.
  std::cout
      << "      " << bitmaps.size() << " of " << bitmaps.size()
      << " bitmaps recovered with their whole description (bitmapRecovered)\n";
}

// Step 6.
void compareAfterRestart(Store& store, const std::vector<DemoBitmap>& bitmaps) {
  for (const DemoBitmap& bitmap : bitmaps) {
    if (!holdsData(store, bitmap)) {
      throw CommandFailed(bitmapText(bitmap) + " differs after the restart");
    }
  }
  std::cout << "      " << bitmaps.size() << " of " << bitmaps.size()
            << " equal\n";
}

// Step 7.
void exportPictures(Store& store, const std::vector<DemoBitmap>& bitmaps,
                    const std::string& outDirectory) {
  for (const DemoBitmap& bitmap : bitmaps) {
    const bool gray = bitmap.fields.type == zebi::kBitmapTypeGray;
    if (!gray && bitmap.fields.type != zebi::kBitmapTypeRgb) {
      continue;
    }
    const fs::path path = zeb_host::pathOfText(outDirectory) /
                          (gray ? "zeb-demo-gray.pgm" : "zeb-demo-rgb.ppm");
    exportPicture(store, bitmap.stored(), path.string());
    std::cout << "      " << bitmapText(bitmap) << " -> " << path.string()
              << "\n";
  }
}

// Step 8.
void removeAll(Store& store, const std::vector<DemoBitmap>& bitmaps,
               const ReportWatch& reports) {
  // The ids are gathered first so that a single removeBitmaps() call takes them all.
  std::vector<int> bitmapIds;
  for (const DemoBitmap& bitmap : bitmaps) {
    bitmapIds.push_back(bitmap.fields.bitmapId);
  }
  store.storage().removeBitmaps(bitmapIds);
  reports.check("removing the bitmaps");
  for (const DemoBitmap& bitmap : bitmaps) {
    // Asks the file manager and not the registry, with the names noted at registration: a result
    // of 0 or more means that the file is still there.
    if (store.fileManager().findFile(bitmap.fileName) >= 0) {
      throw CommandFailed(bitmap.fileName + " is still in the store");
    }
  }
  std::cout << "      their files are gone\n";
}

// Each step throws CommandFailed or LibraryReported when its check fails.
void runSteps(const std::string& directory, const std::string& outDirectory,
              std::vector<DemoBitmap>& bitmaps) {
  // Stands outside the block below so that one watch serves both storages.
  ReportWatch reports;
  {
    // The block's end destroys the first Store before the second one opens the same directory,
    // since both ask for the exclusive lock. Only `bitmaps` carries over, as the record of what
    // recovery has to bring back.
    step(1,
         "start a storage over the store's file manager and recover the store");
    Store store(directory, StoreCreation::kCreateWhenMissing,
                StoreLock::Mode::kExclusive, Recovery::kEveryBitmap);
    requireFreeIds(store, bitmaps);
    step(2, "register one bitmap of each of the " + countText() +
                " types (newBitmap)");
    registerEach(store, bitmaps, reports);
    step(3, "write pixel data through a stream, read it back and compare");
    writeAndReadBack(store, bitmaps);
    step(
        4,
        "close the files (closeBitmapFile) and stop: the storage is destroyed");
    closeAndStop(store, bitmaps, reports);
  }
  step(5,
       "start a second storage, as a host after a restart: recover every file "
       "from its name");
  Store store(directory, StoreCreation::kMustExist, StoreLock::Mode::kExclusive,
              Recovery::kEveryBitmap);
  requireRecovered(store, bitmaps, reports);
  step(6, "read every bitmap in the second storage and compare byte for byte");
  compareAfterRestart(store, bitmaps);
  step(7, "export the gray and rgb pictures");
  exportPictures(store, bitmaps, outDirectory);
  step(8, "remove all " + countText() + " bitmaps with one removeBitmaps call");
  removeAll(store, bitmaps, reports);
}

int runDemo(const Invocation& invocation) {
  const std::string outDirectory = invocation.options.out.value_or(".");
  std::error_code error;
  // Tested before a temporary store is made, so a wrong --out leaves nothing behind. With the
  // error code passed in, a path that can't be looked at gives false instead of an exception.
  if (!fs::is_directory(zeb_host::pathOfText(outDirectory), error)) {
    throw UsageError("--out '" + outDirectory + "' is not a directory");
  }
  // Remembered for the end: a store the demo made itself is deleted after success, while one given
  // with --store stays, without the demo's bitmaps.
  const bool temporary = !invocation.storeGiven;
  const std::string directory =
      temporary ? freshTemporaryStore() : invocation.store;
  std::cout << "zeb demo: the library's main job, end to end\n"
            << "store: " << directory
            << (temporary ? " (a fresh temporary directory)" : "") << "\n\n";
  // Not const, because step 2 writes the file names into it and the summary prints them after the
  // store is gone.
  std::vector<DemoBitmap> bitmaps = demoBitmaps();
  try {
    runSteps(directory, outDirectory, bitmaps);
  } catch (...) {
    std::cout << "the store is kept for a look: " << directory << "\n";
    throw;
  }
  if (temporary) {
    // remove() deletes a directory only when it is empty, so the lock file has to go first. By now
    // runSteps() has destroyed its stores. A failure just lands in `error`: a directory left
    // behind doesn't fail a demo that passed.
    fs::remove(zeb_host::pathOfText(directory) / kStoreLockName, error);
    fs::remove(zeb_host::pathOfText(directory), error);
  }

  std::cout << "\nsummary\n";
  using Align = TextTable::Align;
  TextTable table({{"ID", Align::kRight},
                   {"TYPE", Align::kLeft},
                   {"SIZE", Align::kLeft},
                   {"BYTES", Align::kRight},
                   {"FILE NAME", Align::kLeft},
                   {"READ BACK", Align::kLeft},
                   {"RECOVERED", Align::kLeft},
                   {"EQUAL AFTER RESTART", Align::kLeft}});
  // Every check passed to get here: a failed one ended the demo.
  for (const DemoBitmap& bitmap : bitmaps) {
    const NameFields& fields = bitmap.fields;
    table.addRow({std::to_string(fields.bitmapId), describeType(fields.type),
                  std::to_string(fields.pixelWidth) + "x" +
                      std::to_string(fields.pixelHeight),
                  std::to_string(bitmap.data.size()), bitmap.fileName, "yes",
                  "yes", "yes"});
  }
  table.print(std::cout, "  ");
  std::cout << "\ndemo passed: " << countText()
            << " bitmaps registered, written, read back, recovered after "
               "a restart, verified and removed\n";
  return kExitOk;
}

}  // namespace

// The number of types in the help comes from bitmapTypeCount() and follows it, but the two picture
// names are repeated from exportPictures() and have to be changed along with it.
CommandSpec demoCommand() {
  return {
      "demo",
      "",
      0,
      0,
      {kOutOption},
      "the library's main job, end to end",
      "Runs the library's main job and prints each step: registers one bitmap\n"
      "of each of the " +
          countText() +
          " types, writes pixel data (a picture for gray and rgb),\n"
          "reads it back and compares, closes the files and stops the "
          "storage,\n"
          "starts a second storage as a host after a restart, recovers every "
          "file\n"
          "from its name, compares again byte for byte, exports the gray and "
          "rgb\n"
          "pictures (zeb-demo-gray.pgm, zeb-demo-rgb.ppm), and removes "
          "everything.\n"
          "Works in a fresh temporary store unless --store is given; that "
          "store\n"
          "must not hold bitmaps 1 to " +
          countText() + ".\n",
      runDemo};
}

}  // namespace zeb_tool
