// The process that the crash test kills: it registers the bitmaps of its
// run's plan in a store directory through the storage library and writes
// each one's data through a stream, and prints one line on standard output,
// flushed, after every step that completed.
//
//   zeb_crash_writer <store directory> <seed>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "crash_plan.h"
#include "kest/iface/zebi/bitmap_info.h"
#include "kest/tarnix/zeb/ibitmap_storage.h"
#include "support/bitmap_info_builder.h"
#include "zeb_host/directory_file_manager.h"

namespace {

void printLine(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <store directory> <seed>\n", argv[0]);
    return 2;
  }
  const std::uint64_t seed = std::strtoull(argv[2], nullptr, 10);
  zeb_host::FileManagerError error;
  const std::shared_ptr<zeb_host::DirectoryFileManager> files =
      zeb_host::DirectoryFileManager::open(argv[1], &error);
  if (!files) {
    std::fprintf(stderr, "cannot open the store: %s\n", error.message.c_str());
    return 2;
  }
  const std::shared_ptr<kest::tarnix::zeb::IBitmapStorage> storage =
      kest::tarnix::zeb::IBitmapStorage::GetStorage(files);

  for (const zeb_crash::PlannedBitmap& bitmap : zeb_crash::planFor(seed)) {
    storage->newBitmap(zeb_test::bitmapInfo(
        bitmap.bitmapId,
        static_cast<kest::iface::zebi::BitmapType>(bitmap.type),
        bitmap.pixelWidth, bitmap.pixelHeight, bitmap.resolutionX,
        bitmap.resolutionY, bitmap.sensitive));
    printLine(zeb_crash::registeredLine(bitmap.bitmapId));

    const std::vector<unsigned char> data =
        zeb_crash::contentOf(seed, bitmap.bitmapId, bitmap.totalSize());
    const std::shared_ptr<kest::tarnix::zeb::IBitmapStream> stream =
        storage->openBitmap(bitmap.bitmapId, false, true);
    int offset = 0;
    for (const int size : bitmap.writes) {
      stream->write(data.data() + offset, size);
      offset += size;
      printLine(zeb_crash::wroteLine(bitmap.bitmapId, offset));
    }
    stream->close();
    printLine(zeb_crash::closedLine(bitmap.bitmapId));
  }
  printLine(zeb_crash::kDoneLine);
  return 0;
}
