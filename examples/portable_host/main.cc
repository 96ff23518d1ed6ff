// A C++ host of any compiler and standard library: the road of one bitmap
// through the header-only C++ interface over the C interface, so that only
// C crosses the boundary. It registers and writes a bitmap, reads it back,
// recovers it in a fresh storage from the folder alone, describes it,
// removes it, and reads the report of a call that went wrong. The folder
// (argument 1) must exist and be empty.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "kest/tarnix/zeb/zeb_storage_portable.h"

namespace zeb = kest::tarnix::zeb::portable;
using kest::iface::filemanageri::ManagedFileEntry;

namespace {

// Prints the step with the message of the first report, or the step alone when no report is held,
// and returns 1 so that main can end with its result. The reports are copied into a local vector,
// which keeps the message alive while printf reads it.
int failed(const char* step) {
  const std::vector<zeb::Report> reports = zeb::LastReports();
  std::printf("%s failed%s%s\n", step, reports.empty() ? "" : ": ",
              reports.empty() ? "" : reports.front().message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string folder = argc > 1 ? argv[1] : "portable-example-store";
  constexpr int kId = 17;
  std::vector<unsigned char> pixels(640 * 480);
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    // The cast keeps the low byte, and i / 640 adds the row number so that rows differ: pixel 0 is
    // 0, while pixel 640, the first of row 1, is 4480 + 1 = 4481, stored as 129.
    pixels[i] = static_cast<unsigned char>(i * 7 + i / 640);
  }

  zeb::BitmapInfo info;
  info.setBitmapId(kId);
  info.setType(zeb::kBitmapTypeGray);
  info.setPixelWidth(640);
  info.setPixelHeight(480);
  // The two resolutions differ so that a swap of X and Y would show in the comparison after
  // recovery.
  info.setResolutionX(600);
  info.setResolutionY(300);
  info.setSensitive(true);

  std::string name;
  std::vector<unsigned char> back(pixels.size());
  int size = 0;
  {
    // This storage and its streams live only inside the block, so they are let go before the
    // folder is opened a second time. What is needed later (name, back, size) is declared outside.
    std::shared_ptr<zeb::IBitmapStorage> storage =
        zeb::OpenDirectoryStorage(folder);
    if (!storage) return failed("open the folder");
    storage->newBitmap(info);
    if (zeb::LastReportCount() != 0) return failed("register");
    std::shared_ptr<zeb::IBitmapStream> out =
        storage->openBitmap(kId, false, true);
    out->write(pixels.data(), static_cast<int>(pixels.size()));
    const std::string path = out->getFileName();
    // Without a separator find_last_of gives npos, and npos + 1 wraps to 0, so the whole path is
    // kept.
    name = path.substr(path.find_last_of("/\\") + 1);
    out->close();
    std::shared_ptr<zeb::IBitmapStream> in =
        storage->openBitmap(kId, true, false);
    size = in->size();
    in->read(back.data(), static_cast<int>(back.size()));
    in->close();
    if (zeb::LastReportCount() != 0 || back != pixels)
      return failed("read back");
    storage->closeBitmapFile(kId, kest::iface::filemanageri::kFileModeRead);
  }

  std::vector<ManagedFileEntry> files;
  std::shared_ptr<zeb::IBitmapStorage> storage =
      zeb::OpenDirectoryStorage(folder, &files);
  // Exactly one file must be listed, the one written above; a file left in the folder beforehand
  // would make the count 2 and end the run here.
  if (!storage || files.size() != 1) return failed("open the folder again");
  storage->bitmapRecovered(files[0].fileName, files[0].fileId);
  if (zeb::LastReportCount() != 0 || storage->idFromName(name) != kId) {
    return failed("recover");
  }
  zeb::BitmapInfo described;
  // The id is the key of the lookup and must be set before the call, which fills in the other
  // fields of the same object.
  described.setBitmapId(kId);
  storage->getBitmapInfo(described);
  if (described.getType() != info.getType() ||
      storage->getBitmapType(kId) != info.getType() ||
      described.getPixelWidth() != info.getPixelWidth() ||
      described.getPixelHeight() != info.getPixelHeight() ||
      described.getResolutionX() != info.getResolutionX() ||
      described.getResolutionY() != info.getResolutionY() ||
      described.getSensitive() != info.getSensitive()) {
    return failed("describe");
  }
  // A new buffer of zeros, so that pixels from the first reading cannot make this comparison
  // succeed.
  std::vector<unsigned char> recovered(pixels.size());
  std::shared_ptr<zeb::IBitmapStream> in =
      storage->openBitmap(kId, true, false);
  in->read(recovered.data(), static_cast<int>(recovered.size()));
  in->close();
  if (zeb::LastReportCount() != 0 || recovered != pixels)
    return failed("read recovered");
  storage->closeBitmapFile(kId, kest::iface::filemanageri::kFileModeRead);
  storage->removeBitmap(kId);
  if (zeb::LastReportCount() != 0) return failed("remove");

  // The bitmap is gone by now, so this call is meant to fail. Its result is ignored, and exactly
  // one report is expected from it.
  storage->getBitmapType(kId);
  const std::vector<zeb::Report> reports = zeb::LastReports();
  if (reports.size() != 1) return failed("report");
  std::printf(
      "bitmap %d in %s: wrote %zu bytes, read back %d, the same; "
      "recovered, described and removed; then \"%s\" from %s\n",
      kId, name.c_str(), pixels.size(), size, reports[0].message.c_str(),
      reports[0].function.c_str());
  return 0;
}
