// The road of one bitmap through the shared library, on real files in a
// directory-backed store: registered, written, read back, described, closed
// and removed; then the files that survive are recovered by a new storage,
// as a host does after a restart, and read back unchanged.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "kest/iface/zebi/bitmap_info.h"
#include "kest/tarnix/zeb/ibitmap_storage.h"
#include "kest/tarnix/zeb/ibitmap_stream.h"
#include "support/bitmap_info_builder.h"
#include "support/scratch_directory.h"
#include "support/whole_file.h"
#include "vam_qor.h"
#include "zeb_host/directory_file_manager.h"

namespace {

namespace fs = std::filesystem;
using kest::iface::filemanageri::ManagedFileEntry;
using kest::iface::zebi::BitmapInfo;
using kest::iface::zebi::BitmapType;
using kest::tarnix::zeb::IBitmapStorage;
using kest::tarnix::zeb::IBitmapStream;
using zeb_host::DirectoryFileManager;
using zeb_test::readWholeFile;

struct Bitmap {
  int id;
  BitmapType type;
  int width;
  int height;
  int resolutionX;
  int resolutionY;
  bool sensitive;
  const char* fileName;
  int bytesPerPixel;
};

// Bitmap 17 is the one of the road; the others stay behind for the restart.
const Bitmap kGray17{
    17,   kest::iface::zebi::kBitmapTypeGray, 640, 480, 600, 300,
    true, "zeb_5_640_480_17_600_300_4.gray",  1};
const Bitmap kSurvivors[] = {
    {3, kest::iface::zebi::kBitmapTypeRgb, 31, 7, 72, 72, false,
     "zeb_6_31_7_3_72_72_0.rgb", 3},
    {-40, kest::iface::zebi::kBitmapTypeYcc, 5, 9, 150, 100, true,
     "zeb_9_5_9_-40_150_100_4.ycc", 3},
};

BitmapInfo describe(const Bitmap& bitmap) {
  return zeb_test::bitmapInfo(bitmap.id, bitmap.type, bitmap.width,
                              bitmap.height, bitmap.resolutionX,
                              bitmap.resolutionY, bitmap.sensitive);
}

// Pixel data that differs from bitmap to bitmap and from byte to byte.
std::string pixels(const Bitmap& bitmap) {
  std::string data(static_cast<std::size_t>(bitmap.width) * bitmap.height *
                       bitmap.bytesPerPixel,
                   '\0');
  for (std::size_t i = 0; i < data.size(); ++i) {
    data[i] = static_cast<char>(
        (i * 31 + static_cast<std::size_t>(bitmap.id) * 7) % 251);
  }
  return data;
}

class RoadTest : public ::testing::Test {
 protected:
  std::shared_ptr<DirectoryFileManager> openStore() {
    zeb_host::FileManagerError error;
    std::shared_ptr<DirectoryFileManager> files =
        DirectoryFileManager::open(store_.string(), &error);
    EXPECT_NE(files, nullptr) << error.message;
    return files;
  }

  void write(IBitmapStorage& storage, const Bitmap& bitmap) {
    const std::string data = pixels(bitmap);
    const std::shared_ptr<IBitmapStream> stream =
        storage.openBitmap(bitmap.id, false, true);
    ASSERT_NE(stream, nullptr);
    stream->write(data.data(), static_cast<int>(data.size()));
    stream->close();
  }

  // Reads the whole bitmap back through a new read stream.
  std::string read(IBitmapStorage& storage, const Bitmap& bitmap) {
    const std::shared_ptr<IBitmapStream> stream =
        storage.openBitmap(bitmap.id, true, false);
    if (stream == nullptr) return "no stream";
    const int size = stream->size();
    std::string data(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    if (size > 0) stream->read(&data[0], size);
    stream->close();
    return data;
  }

  void expectDescribed(IBitmapStorage& storage, const Bitmap& bitmap) {
    SCOPED_TRACE(bitmap.fileName);
    BitmapInfo info;
    info.setBitmapId(bitmap.id);
    storage.getBitmapInfo(info);
    EXPECT_EQ(info.getBitmapId(), bitmap.id);
    EXPECT_EQ(info.getType(), bitmap.type);
    EXPECT_EQ(info.getPixelWidth(), bitmap.width);
    EXPECT_EQ(info.getPixelHeight(), bitmap.height);
    EXPECT_EQ(info.getResolutionX(), bitmap.resolutionX);
    EXPECT_EQ(info.getResolutionY(), bitmap.resolutionY);
    EXPECT_EQ(info.getSensitive(), bitmap.sensitive);
    EXPECT_EQ(storage.getBitmapType(bitmap.id), bitmap.type);
  }

  zeb_test::ScratchDirectory scratch_{"zeb-road"};
  const fs::path store_ = scratch_.path();
};

TEST_F(RoadTest, OneBitmapFromRegistrationToRemovalAndTheOthersAfterARestart) {
  const std::uint64_t reportsBefore = vam_qor_report_count();
  {
    std::shared_ptr<DirectoryFileManager> files = openStore();
    ASSERT_NE(files, nullptr);
    std::shared_ptr<IBitmapStorage> storage = IBitmapStorage::GetStorage(files);

    // Registered: the file exists, empty, under the name the description gives.
    storage->newBitmap(describe(kGray17));
    EXPECT_EQ(readWholeFile(store_ / kGray17.fileName), "");
    ASSERT_TRUE(fs::is_regular_file(store_ / kGray17.fileName));
    const int fileId17 = files->findFile(kGray17.fileName);
    EXPECT_EQ(fileId17, 1);

    // Written through a stream, then read back byte for byte through a new
    // one on the stored path.
    write(*storage, kGray17);
    EXPECT_EQ(readWholeFile(store_ / kGray17.fileName), pixels(kGray17));
    EXPECT_EQ(read(*storage, kGray17), pixels(kGray17));

    expectDescribed(*storage, kGray17);

    // Handed to the host by path, then closed at the file manager.
    const std::string path = storage->openBitmapFile(kGray17.id, 2);
    EXPECT_EQ(fs::canonical(path), fs::canonical(store_ / kGray17.fileName));
    storage->closeBitmapFile(kGray17.id, 2);
    EXPECT_EQ(read(*storage, kGray17), pixels(kGray17))
        << "opened through the file manager again";

    for (const Bitmap& survivor : kSurvivors) {
      storage->newBitmap(describe(survivor));
      write(*storage, survivor);
    }

    storage->removeBitmap(kGray17.id);
    EXPECT_FALSE(fs::exists(store_ / kGray17.fileName));
    EXPECT_FALSE(files->hasFile(fileId17));
    EXPECT_EQ(vam_qor_report_count(), reportsBefore) << "no report on the road";
  }
  // The first storage and its file manager are gone, the files are not.

  std::shared_ptr<DirectoryFileManager> files = openStore();
  ASSERT_NE(files, nullptr);
  std::shared_ptr<IBitmapStorage> storage = IBitmapStorage::GetStorage(files);
  const std::vector<ManagedFileEntry> entries = files->listFiles();
  ASSERT_EQ(entries.size(), 2u);
  for (const ManagedFileEntry& entry : entries) {
    storage->bitmapRecovered(entry.fileName, entry.fileId);
  }

  for (const Bitmap& survivor : kSurvivors) {
    SCOPED_TRACE(survivor.fileName);
    const int fileId = files->findFile(survivor.fileName);
    EXPECT_NE(fileId, -1);
    EXPECT_EQ(storage->idFromName(survivor.fileName), survivor.id);
    expectDescribed(*storage, survivor);
    EXPECT_EQ(read(*storage, survivor), pixels(survivor));
  }
  EXPECT_EQ(vam_qor_report_count(), reportsBefore)
      << "no report after the restart";

  // And the recovered bitmaps are removed like any other.
  storage->removeBitmaps({kSurvivors[0].id, kSurvivors[1].id});
  EXPECT_TRUE(files->listFiles().empty());
  EXPECT_TRUE(fs::is_empty(store_));
  EXPECT_EQ(vam_qor_report_count(), reportsBefore);
}

}  // namespace
