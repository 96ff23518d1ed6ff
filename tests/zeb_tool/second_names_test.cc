// A bitmap never has two names without the tool saying so: a bitmap file
// with a second hard link is refused by write and import and flagged by
// check, and a second file carrying a bitmap's id stops rm, which would
// otherwise report a bitmap removed that the next run finds again.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "run_tool.h"
#include "support/scratch_directory.h"
#include "support/whole_file.h"

namespace zeb_tool {
namespace {

namespace fs = std::filesystem;

// The write and import attempts and the check run against one doubly linked file. After the extra
// name is removed, the same write goes through, so the link count alone decided the refusal.
TEST(SecondNamesTest, ABitmapFileWithASecondHardLinkIsNotWrittenAndIsFlagged) {
  const zeb_test::ScratchDirectory scratch("zeb-tool-hard-link");
  const fs::path store = scratch.path() / "store";
  fs::create_directory(store);
  ASSERT_EQ(
      runTool({"-q", "--store", store.string(), "new", "1", "gray", "2x2"}),
      kExitOk);
  const fs::path file = store / "zeb_5_2_2_1_0_0_0.gray";
  const fs::path outside = scratch.path() / "outside.bin";
  // Four bytes fill a 2x2 gray bitmap. They go straight into the file, before the link exists, so
  // both names start out showing "abcd".
  ASSERT_TRUE(zeb_test::writeWholeFile(file, "abcd"));
  std::error_code error;
  // The overload taking an error code doesn't throw, so a file system without hard links skips the
  // test instead of failing it.
  fs::create_hard_link(file, outside, error);
  if (error) {
    GTEST_SKIP() << "no hard links here: " << error.message();
  }
  const fs::path input = scratch.path() / "input.pgm";
  // A 2x2 image with four pixel bytes matches the bitmap's size, so import has no reason to refuse
  // it other than the second name.
  ASSERT_TRUE(zeb_test::writeWholeFile(input, "P5\n2 2\n255\nWXYZ"));
  const std::string refusal =
      "the file of bitmap 1, zeb_5_2_2_1_0_0_0.gray, has 2 names (hard links), "
      "and a write "
      "would change it under each; nothing was done";
  const fs::path raw = scratch.path() / "raw.bin";
  ASSERT_TRUE(zeb_test::writeWholeFile(raw, "WXYZ"));
  EXPECT_EQ(refusalOf({"--store", store.string(), "write", "1", raw.string()}),
            refusal);
  EXPECT_EQ(
      refusalOf({"--store", store.string(), "import", "1", input.string()}),
      refusal);
  // Both names share one file's data, so reading the outside name shows that neither refused
  // command altered the bitmap.
  EXPECT_EQ(zeb_test::readWholeFile(outside), "abcd");

  ::testing::internal::CaptureStdout();
  // The file still counts as a recovered bitmap in the summary, yet the second name alone makes
  // check exit with kExitFailed.
  const int status = runTool({"--store", store.string(), "check"});
  const std::string listed = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(status, kExitFailed);
  EXPECT_EQ(listed,
            "zeb_5_2_2_1_0_0_0.gray: bitmap 1: its file has 2 names (hard "
            "links), so a write "
            "changes it under each\n"
            "1 file: 1 bitmap file recovered, 0 other; 1 bitmap file with "
            "other names\n");

  fs::remove(outside);
  EXPECT_EQ(
      runTool({"-q", "--store", store.string(), "write", "1", raw.string()}),
      kExitOk);
  EXPECT_EQ(zeb_test::readWholeFile(file), "WXYZ");
}

// Bitmap 1's id is carried by two files. Removing only the first would let the second take over id
// 1 on the next run.
TEST(SecondNamesTest, ABitmapWhoseIdASecondFileCarriesIsNotRemoved) {
  const zeb_test::ScratchDirectory scratch("zeb-tool-taken-id");
  const fs::path store = scratch.path() / "store";
  fs::create_directory(store);
  ASSERT_EQ(
      runTool({"-q", "--store", store.string(), "new", "1", "gray", "2x2"}),
      kExitOk);
  ASSERT_EQ(
      runTool({"-q", "--store", store.string(), "new", "2", "gray", "2x2"}),
      kExitOk);
  // In byte order "zeb_5_2..." comes before "zeb_5_4...", so the 2x2 file holds id 1 and this one
  // is the duplicate named second in the refusal.
  ASSERT_TRUE(zeb_test::writeWholeFile(store / "zeb_5_4_4_1_0_0_0.gray", ""));

  // Bitmap 2 is removable and is named first. That its file survives shows the ids are all checked
  // before anything is deleted.
  EXPECT_EQ(refusalOf({"--store", store.string(), "rm", "2", "1"}),
            "bitmap 1 is in the store '" + store.string() +
                "' twice, as zeb_5_2_2_1_0_0_0.gray and as "
                "zeb_5_4_4_1_0_0_0.gray, which "
                "would be bitmap 1 once the first is removed; nothing was "
                "removed: take the "
                "second out of the store first (zeb check lists it)");
  EXPECT_TRUE(fs::exists(store / "zeb_5_2_2_1_0_0_0.gray"));
  EXPECT_TRUE(fs::exists(store / "zeb_5_2_2_2_0_0_0.gray"));

  fs::remove(store / "zeb_5_4_4_1_0_0_0.gray");
  EXPECT_EQ(runTool({"-q", "--store", store.string(), "rm", "2", "1"}),
            kExitOk);
  EXPECT_FALSE(fs::exists(store / "zeb_5_2_2_1_0_0_0.gray"));
}

}  // namespace
}  // namespace zeb_tool
