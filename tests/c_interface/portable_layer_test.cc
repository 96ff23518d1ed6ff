// The header-only C++ interface over the C one: a host's file manager that
// throws or fails never lets anything cross the boundary, and the host
// reads what happened from the layer's reports.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "c_test_support.h"
#include "kest/tarnix/zeb/zeb_storage_portable.h"

namespace {

namespace fm = kest::iface::filemanageri;
namespace portable = kest::tarnix::zeb::portable;
using zeb_c_test::cReport;
using zeb_c_test::SeenReport;

// A file manager whose every file operation goes wrong: creating throws,
// deleting refuses, and no file object is handed out.
class BrokenFileManager : public fm::IFilemanager {
 public:
  std::vector<fm::ManagedFileEntry> listFiles() override { return {}; }
  std::shared_ptr<fm::IManagedFile> getFile(int) override { return nullptr; }
  int findFile(const std::string&) override { return -1; }
  std::shared_ptr<fm::IManagedFile> createFile(int, const std::string&,
                                               int&) override {
    throw std::runtime_error("no space for the bitmap");
  }
  bool hasFile(int) override { return false; }
  std::string getFileName(int) override { return std::string(); }
  bool deleteFile(int) override { return false; }
  bool deleteFiles(const std::vector<int>&) override { return false; }
};

std::vector<SeenReport> layerReports() {
  std::vector<SeenReport> seen;
  for (const portable::Report& report : portable::LastReports()) {
    seen.push_back(SeenReport{report.message, report.sourceFile, report.line,
                              report.function, report.component});
  }
  return seen;
}

SeenReport callbackFailed(const std::string& callback, int result,
                          const std::string& reason = "") {
  const std::string function = "zeb_file_manager." + callback;
  return cReport(20, function,
                 "File manager call failed [callback=" + function +
                     ", result=" + std::to_string(result) +
                     (reason.empty() ? "" : ", reason=" + reason) + "]");
}

TEST(PortableLayerTest, WhatTheHostsFileManagerDoesWrongStaysOnItsSide) {
  auto files = std::make_shared<BrokenFileManager>();
  std::shared_ptr<portable::IBitmapStorage> storage =
      portable::IBitmapStorage::GetStorage(files);
  ASSERT_NE(storage, nullptr);

  portable::BitmapInfo info;
  info.setBitmapId(4);
  info.setType(portable::kBitmapTypeRgb);
  info.setPixelWidth(3);
  info.setPixelHeight(2);
  EXPECT_NO_THROW(storage->newBitmap(info));
  // The exception's text is kept in the report.
  EXPECT_THAT(layerReports(),
              ::testing::ElementsAre(callbackFailed(
                  "create_file", -1, "no space for the bitmap")));
  EXPECT_EQ(storage->getBitmapType(4), portable::kBitmapTypeRgb);

  // No file object: the bridge answers 1, and the storage cannot open.
  EXPECT_EQ(storage->openBitmapFile(4, 2), "");
  const std::vector<SeenReport> opened = layerReports();
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[0], callbackFailed("open_file", 1));
  EXPECT_EQ(opened[1].message, "Cannot open file with fileid:-1 , bitmapid:4 ");

  // The bitmap has no file: removing it asks the host's file manager to
  // delete nothing (its deleteFile would refuse an id it never gave).
  storage->removeBitmap(4);
  EXPECT_THAT(layerReports(), ::testing::ElementsAre());

  // An unregistered id gives a stream that opened nothing, never an empty
  // pointer, and the storage's own report.
  std::shared_ptr<portable::IBitmapStream> stream =
      storage->openBitmap(4, true, false);
  ASSERT_NE(stream, nullptr);
  EXPECT_THAT(layerReports(),
              ::testing::ElementsAre(SeenReport{
                  "Bitmap not found [bitmap=4]", zeb_c_test::kStorageFile, 366,
                  "kest::tarnix::zeb::BitmapStorageWin32::findId", "ZEB"}));
  EXPECT_FALSE(stream->isOpen());
  // That stream holds no file: releasing the storage gives the host's file
  // manager back at once.
  EXPECT_GT(files.use_count(), 1);
  storage.reset();
  EXPECT_EQ(files.use_count(), 1);
}

TEST(PortableLayerTest, AFolderThatCannotBeUsedGivesNoStorage) {
  zeb_test::ScratchDirectory folder("zeb-portable");
  const std::string missing = folder.pathOf("missing");
  std::vector<fm::ManagedFileEntry> files = {{1, "left over"}};
  EXPECT_EQ(portable::OpenDirectoryStorage(missing, &files), nullptr);
  EXPECT_EQ(files.size(), 1u);  // untouched
  EXPECT_THAT(layerReports(), ::testing::ElementsAre(
                                  cReport(30, "zeb_storage_open_directory",
                                          "Directory unusable [directory '" +
                                              missing + "' does not exist]")));
}

}  // namespace
