// zeb rm of several bitmaps when one file cannot be deleted: the others are
// gone all the same, and the run names each change on standard error
// before it fails, so that its exit status does not hide them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/scratch_directory.h"
#include "zeb_runner.h"

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

namespace zeb_crash {
namespace {

namespace fs = std::filesystem;

TEST(ToolPartialRemoveTest, NamesTheBitmapsItRemovedBeforeItFailed) {
#if !defined(_WIN32)
  GTEST_SKIP()
      << "another program holds the file here without delete sharing, which "
         "only Windows has; RemoveHeldTest covers both builds with a stream "
         "of the library holding it";
#else
  const zeb_test::ScratchDirectory scratch("zeb-partial-rm");
  const fs::path& root = scratch.path();
  const ZebRunner zeb((root / "store").string(),
                      (root / "stderr.txt").string());
  for (const char* id : {"1", "2", "3"}) {
    ASSERT_EQ(zeb.run({"new", id, "gray", "2x2"}).status, 0) << zeb.errors();
  }
  const fs::path held = root / "store" / "zeb_5_2_2_2_0_0_0.gray";
  // Another program has bitmap 2's file open and lets nobody delete it.
  const HANDLE handle =
      CreateFileA(held.string().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(handle, INVALID_HANDLE_VALUE);
  const ZebRun removal = zeb.run({"rm", "1", "2", "3"});
  CloseHandle(handle);
  EXPECT_NE(removal.status, 0);
  EXPECT_EQ(removal.out, "");
  EXPECT_EQ(
      removal.err.find(
          "zeb rm: the store changed all the same: removed bitmaps 1, 3\n"),
      0u)
      << removal.err;
  EXPECT_NE(removal.err.find(
                "the file manager did not delete zeb_5_2_2_2_0_0_0.gray: "),
            std::string::npos)
      << removal.err;
  EXPECT_FALSE(fs::exists(root / "store" / "zeb_5_2_2_1_0_0_0.gray"));
  EXPECT_TRUE(fs::exists(held));
  EXPECT_FALSE(fs::exists(root / "store" / "zeb_5_2_2_3_0_0_0.gray"));
  // What is left is what the next run sees.
  const ZebRun list = zeb.run({"ls"});
  EXPECT_NE(list.out.find("\n 2  3 gray"), std::string::npos) << list.out;
  EXPECT_EQ(zeb.run({"rm", "2"}).out, "removed bitmap 2\n");
#endif
}

}  // namespace
}  // namespace zeb_crash
