// A host file the tool writes replaces what was there only when it is
// whole: abandoned at any point (an exception such as std::bad_alloc on its
// way out, a failed write), the old file stays as it was and nothing of the
// new one is left beside it.
#include "platform/replaced_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "support/scratch_directory.h"
#include "support/whole_file.h"

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

namespace zeb_tool {
namespace {

namespace fs = std::filesystem;

// The names in `folder`, sorted.
std::vector<std::string> namesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

void writeText(ReplacedFile& file, const std::string& text) {
  ASSERT_EQ(std::fwrite(text.data(), 1, text.size(), file.get()), text.size());
}

struct Ending {
  const char* name;
  bool oldFile;       // a file was there before
  bool committed;     // else abandoned part way
  const char* after;  // the target's contents after; null: no target
};

TEST(ReplacedFileTest, TheTargetChangesOnlyWhenTheNewFileIsWhole) {
  const Ending endings[] = {
      {"an old file, replaced whole", true, true, "new picture"},
      {"an old file, abandoned", true, false, "old picture"},
      {"no file, made whole", false, true, "new picture"},
      {"no file, abandoned", false, false, nullptr},
  };
  for (const Ending& ending : endings) {
    SCOPED_TRACE(ending.name);
    zeb_test::ScratchDirectory scratch("zeb-replaced");
    const fs::path target = scratch.path() / "picture.png";
    if (ending.oldFile) {
      ASSERT_TRUE(zeb_test::writeWholeFile(target, "old picture"));
    }
    try {
      ReplacedFile file;
      std::string error;
      ASSERT_TRUE(file.open(target.string(), ReplacedFile::Seeks::kBack, error))
          << error;
      EXPECT_TRUE(file.replaces());
      writeText(file, "new ");
      // Until commit, the target is as it was, and the new file is beside.
      EXPECT_EQ(namesIn(scratch.path()).size(), ending.oldFile ? 2u : 1u);
      EXPECT_EQ(fs::exists(target), ending.oldFile);
      writeText(file, "picture");
      if (!ending.committed) {
        throw std::bad_alloc();
      }
      ASSERT_TRUE(file.commit(error)) << error;
    } catch (const std::bad_alloc&) {
    }
    if (ending.after == nullptr) {
      EXPECT_TRUE(namesIn(scratch.path()).empty());
    } else {
      EXPECT_EQ(namesIn(scratch.path()),
                std::vector<std::string>{"picture.png"});
      EXPECT_EQ(zeb_test::readWholeFile(target), ending.after);
    }
  }
}

#if !defined(_WIN32)
// The Windows C library reads a write-only stream's buffer back rather than
// failing the read, so there this way to a stream in error is not open.
TEST(ReplacedFileTest, AFailedWriteIsRefusedAtCommitWithTheOldFileKept) {
  zeb_test::ScratchDirectory scratch("zeb-replaced");
  const fs::path target = scratch.path() / "data.raw";
  ASSERT_TRUE(zeb_test::writeWholeFile(target, "old data"));
  ReplacedFile file;
  std::string error;
  ASSERT_TRUE(file.open(target.string(), ReplacedFile::Seeks::kNone, error));
  writeText(file, "part");
  // A read from a stream opened only for writing fails and marks it, as a
  // write that did not reach the disk would.
  char byte;
  EXPECT_EQ(std::fread(&byte, 1, 1, file.get()), 0u);
  ASSERT_NE(std::ferror(file.get()), 0);
  EXPECT_FALSE(file.commit(error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(namesIn(scratch.path()), std::vector<std::string>{"data.raw"});
  EXPECT_EQ(zeb_test::readWholeFile(target), "old data");
}
#endif

TEST(ReplacedFileTest, ARenameThatFailsLeavesWhatIsThereAndNoTemporary) {
  zeb_test::ScratchDirectory scratch("zeb-replaced");
  const fs::path target = scratch.path() / "picture.tif";
  ReplacedFile file;
  std::string error;
  ASSERT_TRUE(file.open(target.string(), ReplacedFile::Seeks::kBack, error));
  writeText(file, "new picture");
  // Another process puts a folder with a file in it where the picture goes.
  fs::create_directory(target);
  ASSERT_TRUE(zeb_test::writeWholeFile(target / "kept", "kept"));
  EXPECT_FALSE(file.commit(error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(namesIn(scratch.path()), std::vector<std::string>{"picture.tif"});
  EXPECT_EQ(zeb_test::readWholeFile(target / "kept"), "kept");
}

TEST(ReplacedFileTest, WhatCannotBeWrittenIsRefusedWithItsReason) {
  zeb_test::ScratchDirectory scratch("zeb-replaced");
  fs::create_directory(scratch.path() / "folder");
  struct Refusal {
    fs::path path;
    const char* reason;  // null: the system's words, whatever they are
  };
  const Refusal refusals[] = {
      {scratch.path() / "folder", "it is a folder"},
      {scratch.path() / "missing" / "out.png", nullptr},
  };
  for (const Refusal& refusal : refusals) {
    SCOPED_TRACE(refusal.path.string());
    ReplacedFile file;
    std::string error;
    EXPECT_FALSE(
        file.open(refusal.path.string(), ReplacedFile::Seeks::kNone, error));
    if (refusal.reason != nullptr) {
      EXPECT_EQ(error, refusal.reason);
    } else {
      EXPECT_FALSE(error.empty());
    }
    EXPECT_EQ(file.get(), nullptr);
  }
  EXPECT_EQ(namesIn(scratch.path()), std::vector<std::string>{"folder"});
}

TEST(ReplacedFileTest, ADeviceIsWrittenStraightThroughUnlessSeeksAreNeeded) {
#if defined(_WIN32)
  const std::string device = "NUL";
#else
  const std::string device = "/dev/null";
#endif
  ReplacedFile file;
  std::string error;
  EXPECT_FALSE(file.open(device, ReplacedFile::Seeks::kBack, error));
  EXPECT_NE(error.find("it is a FIFO or a device"), std::string::npos) << error;
  ASSERT_TRUE(file.open(device, ReplacedFile::Seeks::kNone, error)) << error;
  EXPECT_FALSE(file.replaces());
  writeText(file, "to nowhere");
  EXPECT_TRUE(file.commit(error)) << error;
#if !defined(_WIN32)
  struct stat status;
  ASSERT_EQ(stat(device.c_str(), &status), 0);
  EXPECT_TRUE(S_ISCHR(status.st_mode)) << "the device was replaced";
#endif
}

#if !defined(_WIN32)
// Windows files have no permission bits for a replacement to keep.
TEST(ReplacedFileTest, TheReplacementKeepsTheOldFilesPermissions) {
  zeb_test::ScratchDirectory scratch("zeb-replaced");
  const fs::path target = scratch.path() / "private.tif";
  ASSERT_TRUE(zeb_test::writeWholeFile(target, "old"));
  ASSERT_EQ(chmod(target.c_str(), 0640), 0);
  ReplacedFile file;
  std::string error;
  ASSERT_TRUE(file.open(target.string(), ReplacedFile::Seeks::kBack, error));
  writeText(file, "new");
  ASSERT_TRUE(file.commit(error)) << error;
  struct stat status;
  ASSERT_EQ(stat(target.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0640u);
}
#endif

}  // namespace
}  // namespace zeb_tool
