// What the tool prints for a person shows every byte of an odd file name
// as an escape, so that a name cannot move the cursor or recolour the
// terminal: the tables of info and check, and ls's notes. The machine
// formats keep their own escaping. POSIX only: Windows file names cannot
// hold control characters.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "run_tool.h"
#include "support/scratch_directory.h"
#include "support/whole_file.h"

namespace zeb_tool {
namespace {

namespace fs = std::filesystem;

#if !defined(_WIN32)

TEST(OddNamesTest, TablesShowControlBytesAsEscapes) {
  const zeb_test::ScratchDirectory scratch("zeb-tool-odd-names");
  const fs::path store = scratch.path() / "store";
  fs::create_directory(store);
  // A bitmap name (the vertical tab is white space before the id) and a
  // foreign file whose name would recolour a terminal.
  ASSERT_TRUE(
      zeb_test::writeWholeFile(store / "zeb_5_2_2_\v1_0_0_0.gray", "ab"));
  ASSERT_TRUE(zeb_test::writeWholeFile(store / "notes\x1b[31m\x7f", ""));

  ::testing::internal::CaptureStdout();
  runTool({"--store", store.string(), "info", "1"});
  const std::string info = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(info.find("file        zeb_5_2_2_\\x0b1_0_0_0.gray\n"),
            std::string::npos)
      << info;

  ::testing::internal::CaptureStdout();
  runTool({"--store", store.string(), "check"});
  const std::string check = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(check.find("notes\\x1b[31m\\x7f: "), std::string::npos) << check;
  EXPECT_NE(check.find("zeb_5_2_2_\\x0b1_0_0_0.gray: bitmap 1: "),
            std::string::npos)
      << check;
  EXPECT_EQ(check.find('\x1b'), std::string::npos) << check;
  EXPECT_EQ(check.find('\v'), std::string::npos) << check;
}

#endif

}  // namespace
}  // namespace zeb_tool
