// The store's lock cannot be fooled: a lock file that is a link, a FIFO or
// a folder is refused without following or waiting on it, no run goes on
// unlocked when it cannot open or make the lock file, and a lock file made
// in a group-writable store can be opened by the group's other writers.
// The cases of links, FIFOs, users and modes are POSIX ones: Wine makes
// no links or FIFOs a Windows program sees and keeps no permissions.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "store/store_lock.h"
#include "run_tool.h"
#include "support/plain_user_child.h"
#include "support/scratch_directory.h"
#include "support/whole_file.h"

#if !defined(_WIN32)
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#endif

namespace zeb_tool {
namespace {

namespace fs = std::filesystem;

TEST(StoreLockTest, AFolderAsTheLockFileIsRefused) {
  const zeb_test::ScratchDirectory scratch("zeb-tool-lock-folder");
  const fs::path store = scratch.path() / "store";
  fs::create_directories(store / kStoreLockName);
  for (const char* command : {"ls", "check"}) {
    SCOPED_TRACE(command);
    const std::string refusal = refusalOf({"--store", store.string(), command});
    EXPECT_EQ(
        refusal.rfind("cannot lock the store '" + store.string() + "': ", 0),
        0u)
        << refusal;
  }
  EXPECT_NE(refusalOf({"--store", store.string(), "new", "1", "gray", "2x2"}),
            "");
  EXPECT_FALSE(fs::exists(store / "zeb_5_2_2_1_0_0_0.gray"));
}

#if !defined(_WIN32)

std::string lockRefusal(const fs::path& store, const std::string& why) {
  return "cannot lock the store '" + store.string() + "': " + why +
         "; nothing was done";
}

TEST(StoreLockTest, ALinkOrAFifoAsTheLockFileIsRefusedAtOnce) {
  const zeb_test::ScratchDirectory scratch("zeb-tool-lock-odd");
  const fs::path store = scratch.path() / "store";
  const fs::path lock = store / kStoreLockName;
  fs::create_directory(store);
  const fs::path outside = scratch.path() / "outside-lock";

  fs::create_symlink(outside, lock);  // dangling
  for (const char* command : {"ls", "new"}) {
    SCOPED_TRACE(command);
    std::vector<std::string> arguments = {"--store", store.string(), command};
    if (std::string(command) == "new") {
      arguments.insert(arguments.end(), {"1", "gray", "2x2"});
    }
    EXPECT_EQ(refusalOf(arguments),
              lockRefusal(store, lock.string() + " is a symbolic link"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(outside)))
        << "made outside the store";
    EXPECT_FALSE(fs::exists(store / "zeb_5_2_2_1_0_0_0.gray"));
  }
  fs::remove(lock);

  // Nobody writes the FIFO: a run that opened it blocking would hang here.
  ASSERT_EQ(::mkfifo(lock.c_str(), 0444), 0);
  EXPECT_EQ(refusalOf({"--store", store.string(), "ls"}),
            lockRefusal(store, lock.string() + " is not a regular file"));
}

TEST(StoreLockTest, TheLockFileOfAGroupWritableStoreIsTheGroups) {
  const zeb_test::ScratchDirectory scratch("zeb-tool-lock-group");
  const fs::path store = scratch.path() / "store";
  fs::create_directory(store);
  ::chmod(store.c_str(), 02775);
  const mode_t old = ::umask(022);
  const std::string refusal =
      refusalOf({"-q", "--store", store.string(), "ls"});
  ::umask(old);
  ASSERT_EQ(refusal, "");
  struct stat status;
  ASSERT_EQ(::stat((store / kStoreLockName).c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0060, 0060u);

  const fs::path own = scratch.path() / "own";
  fs::create_directory(own);
  ::chmod(own.c_str(), 0755);
  ASSERT_EQ(refusalOf({"-q", "--store", own.string(), "ls"}), "");
  ASSERT_EQ(::stat((own / kStoreLockName).c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0020, 0u)
      << "a private store's lock stays private";
}

// Runs the tool as a user without root's rights (the test's own user when
// it is not root) and gives its refusal, or "" when it ran.
std::string refusalAsAnotherUser(const std::vector<std::string>& arguments) {
  return zeb_test::inPlainUserChild([&] { return refusalOf(arguments); });
}

TEST(StoreLockTest, NoRunGoesOnWithoutTheLock) {
  const zeb_test::ScratchDirectory scratch("zeb-tool-lock-rights");
  ::chmod(scratch.path().c_str(), 0755);
  // A store this user cannot write, with no lock file yet: another user's,
  // who may change it at any time.
  const fs::path theirs = scratch.path() / "theirs";
  fs::create_directory(theirs);
  ASSERT_TRUE(
      zeb_test::writeWholeFile(theirs / "zeb_5_2_2_1_0_0_0.gray", "abcd"));
  ::chmod((theirs / "zeb_5_2_2_1_0_0_0.gray").c_str(), 0644);
  ::chmod(theirs.c_str(), 0555);
  const std::string denied = std::string(": ") + std::strerror(EACCES);
  for (const std::vector<std::string>& command :
       {std::vector<std::string>{"ls"},
        {"read", "1", (scratch.path() / "o.bin").string()},
        {"new", "2", "gray", "2x2"}}) {
    SCOPED_TRACE(command[0]);
    std::vector<std::string> arguments = {"-q", "--store", theirs.string()};
    arguments.insert(arguments.end(), command.begin(), command.end());
    EXPECT_EQ(
        refusalAsAnotherUser(arguments),
        lockRefusal(theirs, "cannot open " +
                                (theirs / kStoreLockName).string() + denied));
  }
  // A lock file this user cannot open at all.
  const fs::path closed = scratch.path() / "closed";
  fs::create_directory(closed);
  ::chmod(closed.c_str(), 0777);
  ASSERT_TRUE(zeb_test::writeWholeFile(closed / kStoreLockName, ""));
  ::chmod((closed / kStoreLockName).c_str(), 0);
  EXPECT_EQ(
      refusalAsAnotherUser({"-q", "--store", closed.string(), "ls"}),
      lockRefusal(closed, "cannot open " + (closed / kStoreLockName).string() +
                              denied));
  ::chmod(theirs.c_str(), 0755);
}

#endif

}  // namespace
}  // namespace zeb_tool
