// The tool's view of a store folder: which files are bitmaps, in what order,
// which are left aside and why, what the storage is told of, and the sizes
// of the files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "base/reports.h"
#include "kest/iface/zebi/bitmap_info.h"
#include "store/store.h"
#include "support/scratch_directory.h"
#include "support/whole_file.h"

namespace zeb_tool {
namespace {

namespace fs = std::filesystem;

// "id:name id:name", one comparison for all the bitmaps.
std::string bitmapsOf(const Store& store) {
  // Entries are joined by single spaces, with none at the start; an empty store gives "".
  std::string text;
  for (const StoredBitmap& bitmap : store.bitmaps()) {
    text += (text.empty() ? "" : " ") + std::to_string(bitmap.fields.bitmapId) +
            ":" + std::string(bitmap.fileName);
  }
  return text;
}

// Gives each test a fresh, empty store folder inside its own scratch directory. The tests open
// their own Store on it after putting files there, since the opening is what lists them.
class StoreTest : public ::testing::Test {
 protected:
  StoreTest()
      : scratch_("zeb-tool-store"),
        store_((scratch_.path() / "store").string()) {
    fs::create_directory(store_);
  }

  // Empty contents are enough where only the name matters. A failed ASSERT here leaves this helper
  // only; the calling test goes on, marked as failed.
  void put(const std::string& name,
           const std::string& contents = std::string()) {
    ASSERT_TRUE(zeb_test::writeWholeFile(fs::path(store_) / name, contents))
        << name;
  }

  // Must stay declared before store_, whose initializer takes its path from it: members are built
  // in declaration order.
  zeb_test::ScratchDirectory scratch_;
  std::string store_;
};

TEST_F(StoreTest, BitmapsComeInIdOrderAndTheOthersInNameOrder) {
  // Two ids held twice: the first file of each in byte order keeps it. The
  // refused names and those that lose their id sort among each other.
  for (const char* name :
       {"zeb_5_1_1_3_0_0_0.gray", "zeb_6_1_1_1_0_0_0.rgb",
        "zeb_5_9_9_x_0_0_0.gray", "zeb_5_1_1_-2_0_0_0.gray", "notes.txt",
        "zeb_5_2_2_3_0_0_0.gray", "zeb_5_1_1_3_0_0_1.gray",
        "zeb_5_1_1_1_0_0_0.gray"}) {
    put(name);
  }
  // Both recoveries must list the same bitmaps and strays; they differ only in what the storage is
  // told.
  for (const Recovery recovery :
       {Recovery::kEveryBitmap, Recovery::kWhenRequired}) {
    SCOPED_TRACE(recovery == Recovery::kEveryBitmap ? "every bitmap"
                                                    : "when required");
    Store store(store_, StoreCreation::kMustExist, StoreLock::Mode::kShared,
                recovery);
    EXPECT_EQ(bitmapsOf(store),
              "-2:zeb_5_1_1_-2_0_0_0.gray 1:zeb_5_1_1_1_0_0_0.gray "
              "3:zeb_5_1_1_3_0_0_0.gray");
    std::vector<std::pair<std::string, std::string>> strays;
    for (const StrayFile& stray : store.strays()) {
      strays.emplace_back(stray.fileName, stray.reason);
    }
    EXPECT_EQ(strays,
              (std::vector<std::pair<std::string, std::string>>{
                  {"notes.txt", "does not start with \"zeb_\""},
                  {"zeb_5_1_1_3_0_0_1.gray",
                   "the flags are 1; only 0 and 4 (sensitive) are allowed"},
                  {"zeb_5_2_2_3_0_0_0.gray",
                   "bitmap id 3 is taken by zeb_5_1_1_3_0_0_0.gray already"},
                  {"zeb_5_9_9_x_0_0_0.gray",
                   "the bitmap id (number 4) is not a number"},
                  {"zeb_6_1_1_1_0_0_0.rgb",
                   "bitmap id 1 is taken by zeb_5_1_1_1_0_0_0.gray already"}}))
        << "the lock's file is no stray";
    // Lookups by id: the lowest held one, which is negative, then 2 in the gap between 1 and 3,
    // and 4 past the highest.
    ASSERT_NE(store.find(-2), nullptr);
    EXPECT_EQ(store.find(-2)->fileName, "zeb_5_1_1_-2_0_0_0.gray");
    EXPECT_EQ(store.find(2), nullptr);
    EXPECT_EQ(store.find(4), nullptr);
  }
}

// Builds the expected listing on its own from the same draws, so no particular random sequence is
// relied on. With 1200 files and only 801 possible ids, at least 399 files must lose their id and
// become strays.
TEST_F(StoreTest, ManyFilesInAnyOrderEachIdToItsFirstFile) {
  // Ids drawn with repeats, negative ones too, under names whose byte order
  // is not the ids' order.
  std::mt19937 random(20261223);
  std::uniform_int_distribution<int> id(-400, 400);
  std::map<int, std::string> first;  // by byte order of the names
  std::size_t files = 0;
  // The width makes each name unique, and its digits upset the byte order: "zeb_5_10_" sorts
  // before "zeb_5_9_", so the file put first is not always the one that keeps the id.
  for (int width = 1; width <= 1200; ++width) {
    const int bitmapId = id(random);
    const std::string name = "zeb_5_" + std::to_string(width) + "_1_" +
                             std::to_string(bitmapId) + "_0_0_0.gray";
    put(name);
    ++files;
    // When the id is already there, emplace changes nothing and held refers to the existing entry,
    // so the assignment below updates the map itself.
    const auto [held, fresh] = first.emplace(bitmapId, name);
    if (!fresh && name < held->second) {
      held->second = name;
    }
  }
  std::string expected;
  // The map runs through its ids in numeric order, negative ones first, which is the order the
  // store must give.
  for (const auto& [bitmapId, name] : first) {
    expected +=
        (expected.empty() ? "" : " ") + std::to_string(bitmapId) + ":" + name;
  }

  Store store(store_, StoreCreation::kMustExist, StoreLock::Mode::kShared,
              Recovery::kEveryBitmap);
  EXPECT_EQ(bitmapsOf(store), expected);
  // No file is lost or listed twice: each is either a bitmap or a stray.
  EXPECT_EQ(store.bitmaps().size() + store.strays().size(), files);
  EXPECT_TRUE(std::is_sorted(store.strays().begin(), store.strays().end(),
                             [](const StrayFile& a, const StrayFile& b) {
                               return a.fileName < b.fileName;
                             }));
}

TEST_F(StoreTest, TheStorageIsToldOfEveryBitmapOrOfEachRequiredOne) {
  put("zeb_5_4_2_1_0_0_0.gray");
  put("zeb_6_8_3_2_0_0_4.rgb");
  {
    // The block closes this store before the next one opens the same folder.
    Store store(store_, StoreCreation::kMustExist, StoreLock::Mode::kShared,
                Recovery::kEveryBitmap);
    const ReportWatch reports;
    EXPECT_EQ(store.storage().getBitmapType(1),
              kest::iface::zebi::kBitmapTypeGray);
    EXPECT_EQ(store.storage().getBitmapType(2),
              kest::iface::zebi::kBitmapTypeRgb);
    EXPECT_EQ(reports.count(), 0u);
  }
  Store store(store_, StoreCreation::kMustExist, StoreLock::Mode::kShared,
              Recovery::kWhenRequired);
  ReportWatch reports;
  // Only the report this query causes matters, so its result is dropped.
  store.storage().getBitmapType(2);
  EXPECT_EQ(reports.count(), 1u)
      << "bitmap 2 is not required yet: the storage has none";
  // Clears the report just counted, so that the zero expected below covers both require calls and
  // the type query after them.
  reports.reset();
  EXPECT_EQ(store.require(2).fileName, "zeb_6_8_3_2_0_0_4.rgb");
  EXPECT_EQ(store.require(2).fields.pixelWidth, 8)
      << "a second require tells it nothing more";
  EXPECT_EQ(store.storage().getBitmapType(2),
            kest::iface::zebi::kBitmapTypeRgb);
  EXPECT_EQ(reports.count(), 0u) << "told once, with no report";
  store.storage().getBitmapType(1);
  EXPECT_EQ(reports.count(), 1u) << "bitmap 1 was never required";
}

TEST_F(StoreTest, FileSizeIsTheFilesOrSaysWhyThereIsNone) {
  // Five bytes, though a 4x2 gray bitmap takes 8: the size must come from the file, not from the
  // dimensions in its name.
  put("zeb_5_4_2_1_0_0_0.gray", "12345");
  put("zeb_5_4_2_2_0_0_0.gray");
  put("zeb_5_4_2_3_0_0_0.gray", "x");
  Store store(store_, StoreCreation::kMustExist, StoreLock::Mode::kShared,
              Recovery::kWhenRequired);
  std::error_code error;
  EXPECT_EQ(store.fileSize(store.require(1), error), 5);
  EXPECT_FALSE(error);
  // Zero is a valid size, which is why a failure is told by -1 and the error code.
  EXPECT_EQ(store.fileSize(store.require(2), error), 0);
  EXPECT_FALSE(error);

  // Behind the store's back, after it was opened.
  fs::remove(fs::path(store_) / "zeb_5_4_2_2_0_0_0.gray");
  // The entry from the opening still answers require, while the size is looked up on disk at each
  // call.
  EXPECT_EQ(store.fileSize(store.require(2), error), -1);
  EXPECT_EQ(error, std::errc::no_such_file_or_directory) << error.message();
  fs::remove(fs::path(store_) / "zeb_5_4_2_3_0_0_0.gray");
  fs::create_directory(fs::path(store_) / "zeb_5_4_2_3_0_0_0.gray");
  EXPECT_EQ(store.fileSize(store.require(3), error), -1);
  EXPECT_EQ(error, std::errc::is_a_directory) << error.message();
  // The error still holds the folder's failure from the call before, so this shows that success
  // resets it.
  EXPECT_EQ(store.fileSize(store.require(1), error), 5);
  EXPECT_FALSE(error) << "a good answer clears an earlier failure";
}

}  // namespace
}  // namespace zeb_tool
