// The directory-backed file manager called from several threads at once, as
// the storage calls it, and the per-thread answer of lastError().
#include "zeb_host/directory_file_manager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <memory>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "support/scratch_directory.h"

namespace zeb_host {
namespace {

namespace fs = std::filesystem;
using kest::iface::filemanageri::IManagedFile;
using kest::iface::filemanageri::kFileModeRead;
using kest::iface::filemanageri::kFileModeWrite;
using Code = FileManagerErrorCode;

// The members are initialised in the order they are declared, and each needs the one before it:
// the scratch folder, its path, the manager opened on it. Destruction runs backwards, so the
// fixture lets go of the manager before the folder goes.
class DirectoryFileManagerConcurrencyTest : public ::testing::Test {
 protected:
  zeb_test::ScratchDirectory scratch_{"zeb-dirfm"};
  const fs::path store_ = scratch_.path();
  std::shared_ptr<DirectoryFileManager> files_ =
      DirectoryFileManager::open(store_.string());
};

TEST_F(DirectoryFileManagerConcurrencyTest, ThreadsCreateOpenAndDeleteAtOnce) {
  ASSERT_NE(files_, nullptr);
  constexpr int kThreads = 6;
  constexpr int kFilesEach = 20;
  // A starting gate: each thread blocks on the future until set_value(), so the calls overlap
  // instead of the first threads finishing before the last are launched.
  std::promise<void> start;
  const std::shared_future<void> started = start.get_future().share();
  std::vector<std::future<std::vector<int>>> kept;
  for (int t = 0; t < kThreads; ++t) {
    kept.push_back(std::async(std::launch::async, [this, t, started] {
      started.wait();
      std::vector<int> mine;
      for (int i = 0; i < kFilesEach; ++i) {
        int fileId = -1;
        // The thread number is part of the name, as in "f3_7", so no two threads compete for one
        // name and a failed create is a real error.
        const std::string name =
            "f" + std::to_string(t) + "_" + std::to_string(i);
        const std::shared_ptr<IManagedFile> file =
            files_->createFile(0, name, fileId);
        std::string path;
        if (file == nullptr || !file->openFile(kFileModeWrite, path) ||
            path.empty()) {
          // ASSERT_* cannot be used here because it returns void, and this lambda returns a
          // vector.
          ADD_FAILURE() << name << ": " << files_->lastError().message;
          continue;
        }
        file->closeFile(kFileModeWrite);
        // The result is dropped on purpose: the call is here to read the list while other threads
        // change it.
        files_->listFiles();
        // Every other file is deleted again, half of them in batches.
        if (i % 2 == 0) {
          // Of 20 files a thread keeps the 10 even ones, deletes 1, 5, 9, 13 and 17 singly, and 3,
          // 7, 11, 15 and 19 through deleteFiles.
          mine.push_back(fileId);
        } else if (i % 4 == 1) {
          EXPECT_TRUE(files_->deleteFile(fileId))
              << files_->lastError().message;
        } else {
          EXPECT_TRUE(files_->deleteFiles({fileId}))
              << files_->lastError().message;
        }
      }
      return mine;
    }));
  }
  start.set_value();

  std::set<int> expected;
  for (auto& thread : kept) {
    for (const int fileId : thread.get()) {
      EXPECT_TRUE(expected.insert(fileId).second)
          << "id " << fileId << " twice";
    }
  }
  std::set<int> listed;
  for (const auto& entry : files_->listFiles()) {
    listed.insert(entry.fileId);
    EXPECT_TRUE(fs::is_regular_file(store_ / entry.fileName)) << entry.fileName;
  }
  EXPECT_EQ(listed, expected);
  // With 6 threads keeping 10 files each this is 60 entries. A deleted file still on the disk, or
  // a stray extra one, would raise the count.
  EXPECT_EQ(
      std::distance(fs::directory_iterator(store_), fs::directory_iterator()),
      static_cast<long>(expected.size()));
}

TEST_F(DirectoryFileManagerConcurrencyTest,
       EachThreadSeesTheErrorOfItsOwnLastCall) {
  ASSERT_NE(files_, nullptr);
  EXPECT_FALSE(files_->deleteFile(5));
  // Joined at once, so the other thread's failure is over before this thread looks at its own
  // error again.
  std::thread([this] {
    EXPECT_TRUE(files_->lastError().ok()) << "nothing failed on this thread";
    int fileId = 0;
    EXPECT_EQ(files_->createFile(0, "..", fileId), nullptr);
    EXPECT_EQ(files_->lastError().code, Code::kInvalidName);
  }).join();

  EXPECT_EQ(files_->lastError().code, Code::kNotHeld)
      << "the other thread's failure is its own";
  files_->listFiles();
  EXPECT_TRUE(files_->lastError().ok()) << "a call that succeeds clears it";
}

}  // namespace
}  // namespace zeb_host
