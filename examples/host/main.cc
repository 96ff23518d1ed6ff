// A minimal host of the Zeb.Storage library: the installed directory file
// manager keeps the files in one folder, and one bitmap is registered,
// written, read back and removed.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "kest/tarnix/zeb/ibitmap_storage.h"
#include "zeb_host/directory_file_manager.h"
#if ZEB_EXAMPLE_COUNTS_REPORTS
#include "vam_qor.h"
#endif

namespace fs = std::filesystem;
using kest::tarnix::zeb::IBitmapStorage;
using kest::tarnix::zeb::IBitmapStream;

int main(int argc, char** argv) {
  const fs::path folder = argc > 1 ? argv[1] : "example-store";
  fs::create_directories(folder);
  zeb_host::FileManagerError error;
  auto fileManager =
      zeb_host::DirectoryFileManager::open(folder.string(), &error);
  if (!fileManager) {
    std::printf("cannot use %s: %s\n", folder.string().c_str(),
                error.message.c_str());
    return 1;
  }
  std::shared_ptr<IBitmapStorage> storage =
      IBitmapStorage::GetStorage(fileManager);

  // Register a gray bitmap of 4 x 2 pixels under id 7: the storage has the
  // file manager create its file, named after the description.
  kest::iface::zebi::BitmapInfo info;
  info.setBitmapId(7);
  info.setType(kest::iface::zebi::kBitmapTypeGray);
  info.setPixelWidth(4);
  info.setPixelHeight(2);
  info.setResolutionX(300);
  info.setResolutionY(300);
  storage->newBitmap(info);

  const std::vector<unsigned char> pixels = {0,   36,  73,  109,
                                             146, 182, 219, 255};
  std::shared_ptr<IBitmapStream> out = storage->openBitmap(7, false, true);
  out->write(pixels.data(), static_cast<int>(pixels.size()));
  out->close();

  std::shared_ptr<IBitmapStream> in = storage->openBitmap(7, true, false);
  std::vector<unsigned char> back(static_cast<std::size_t>(in->size()));
  in->read(back.data(), static_cast<int>(back.size()));
  in->close();
  storage->closeBitmapFile(7, 0);

  const std::string name = fileManager->listFiles().at(0).fileName;
  storage->removeBitmap(7);

  // The storage reports failures to the diagnostics library, never to us.
#if ZEB_EXAMPLE_COUNTS_REPORTS
  const bool reported = vam_qor_report_count() != 0;
#else
  const bool reported = false;
#endif
  const bool ok = back == pixels && !reported &&
                  fileManager->listFiles().empty() &&
                  !fs::exists(folder / name);
  std::printf("bitmap 7 in %s: wrote %zu bytes, read back %zu, %s\n",
              name.c_str(), pixels.size(), back.size(),
              ok ? "the same; removed" : "FAILED");
  return ok ? 0 : 1;
}
