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
#include <functional>
#include <string>
#include <vector>

#include "store/store_lock.h"
#include "run_tool.h"
#include "support/plain_user_child.h"
#include "support/scratch_directory.h"
#include "support/whole_file.h"

#if !defined(_WIN32)
#include <sched.h>
#include <sys/mount.h>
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

// A lock that fails for another reason than another run's is refused at
// once, before or during a wait, and never waited on to the end.
TEST(StoreLockTest, ALockThatFailsIsRefusedAtOnce) {
  using Outcome = LockFile::Outcome;
  const struct {
    const char* what;
    std::vector<Outcome> outcomes;
  } cases[] = {
      {"at the first try", {Outcome::kFailed}},
      {"while waiting", {Outcome::kHeldElsewhere, Outcome::kFailed}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::size_t tries = 0;
    std::string refusal;
    try {
      takeLock("S", 86400, [&](std::string& why) {
        why = "No locks available";
        // Past the end: a try the test did not expect.
        return tries < c.outcomes.size() ? c.outcomes[tries++]
                                         : Outcome::kTaken;
      });
    } catch (const CommandFailed& failed) {
      refusal = failed.what();
    }
    EXPECT_EQ(
        refusal,
        "cannot lock the store 'S': No locks available; nothing was done");
    EXPECT_EQ(tries, c.outcomes.size());
  }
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

// A store this user may only read, with no lock file yet, is another
// user's, who may change it at any time: a reader goes on without a lock
// (the library's streams still keep a bitmap being written from being
// read), a run that would change it is refused.
TEST(StoreLockTest, OnlyAReaderGoesOnWithoutTheLock) {
  const zeb_test::ScratchDirectory scratch("zeb-tool-lock-rights");
  ::chmod(scratch.path().c_str(), 0755);
  const fs::path theirs = scratch.path() / "theirs";
  fs::create_directory(theirs);
  ASSERT_TRUE(
      zeb_test::writeWholeFile(theirs / "zeb_5_2_2_1_0_0_0.gray", "abcd"));
  ::chmod((theirs / "zeb_5_2_2_1_0_0_0.gray").c_str(), 0644);
  ::chmod(theirs.c_str(), 0555);
  const fs::path outputs = scratch.path() / "outputs";
  fs::create_directory(outputs);
  ::chmod(outputs.c_str(), 0777);
  const std::string denied = std::string(": ") + std::strerror(EACCES);
  const struct {
    std::vector<std::string> command;
    std::string refusal;
  } cases[] = {
      {{"ls"}, ""},
      {{"check"}, ""},
      {{"read", "1", (outputs / "o.bin").string()}, ""},
      {{"new", "2", "gray", "2x2"},
       lockRefusal(theirs, "cannot open " + (theirs / kStoreLockName).string() +
                               denied)},
      {{"write", "1", (outputs / "o.bin").string()},
       lockRefusal(theirs, "cannot open " + (theirs / kStoreLockName).string() +
                               denied)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command[0]);
    std::vector<std::string> arguments = {"-q", "--store", theirs.string()};
    arguments.insert(arguments.end(), c.command.begin(), c.command.end());
    EXPECT_EQ(refusalAsAnotherUser(arguments), c.refusal);
  }
  EXPECT_EQ(zeb_test::readWholeFile(outputs / "o.bin"), "abcd");
  EXPECT_FALSE(fs::exists(theirs / kStoreLockName));
  // A lock file this user cannot open at all: the store's writers use it,
  // so even a reader is refused.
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

// A lock file this user may read but not write: a reader takes the shared
// lock through it, a writer is refused, whatever it may do to the bitmaps.
TEST(StoreLockTest, AWriterRefusesALockFileItCanOnlyRead) {
  const zeb_test::ScratchDirectory scratch("zeb-tool-lock-read-only");
  ::chmod(scratch.path().c_str(), 0755);
  const fs::path store = scratch.path() / "store";
  fs::create_directory(store);
  ::chmod(store.c_str(), 0777);
  const fs::path bitmap = store / "zeb_5_2_2_1_0_0_0.gray";
  ASSERT_TRUE(zeb_test::writeWholeFile(bitmap, "abcd"));
  ::chmod(bitmap.c_str(), 0666);
  ASSERT_TRUE(zeb_test::writeWholeFile(store / kStoreLockName, ""));
  ::chmod((store / kStoreLockName).c_str(), 0444);
  const fs::path input = scratch.path() / "in.bin";
  ASSERT_TRUE(zeb_test::writeWholeFile(input, "WXYZ"));
  ::chmod(input.c_str(), 0644);
  EXPECT_EQ(refusalAsAnotherUser({"-q", "--store", store.string(), "ls"}), "");
  EXPECT_EQ(
      refusalAsAnotherUser(
          {"-q", "--store", store.string(), "write", "1", input.string()}),
      lockRefusal(store, "cannot open " + (store / kStoreLockName).string() +
                             ": " + std::strerror(EACCES)));
  EXPECT_EQ(zeb_test::readWholeFile(bitmap), "abcd");
}

// What `work` returned in a forked child that sees `folder` on a read-only
// mount of its own (a mount namespace; a user namespace too when the test
// is not root), or "skip: " and why the child could not make one.
std::string onReadOnlyMount(const fs::path& folder,
                            const std::function<std::string()>& work) {
  return zeb_test::inForkedChild([&]() -> std::string {
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (::unshare(CLONE_NEWNS | (uid == 0 ? 0 : CLONE_NEWUSER)) != 0) {
      return std::string("skip: no mount namespace: ") + std::strerror(errno);
    }
    if (uid != 0) {
      zeb_test::writeWholeFile("/proc/self/setgroups", "deny");
      zeb_test::writeWholeFile("/proc/self/uid_map",
                               "0 " + std::to_string(uid) + " 1");
      zeb_test::writeWholeFile("/proc/self/gid_map",
                               "0 " + std::to_string(gid) + " 1");
    }
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) !=
            0 ||
        ::mount(nullptr, folder.c_str(), nullptr,
                MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
      return std::string("skip: no read-only mount: ") + std::strerror(errno);
    }
    return work();
  });
}

// A store on a read-only file system: nothing can change it, and a writer
// says so; a reader needs no lock file there.
TEST(StoreLockTest, AStoreOnAReadOnlyFileSystemIsRefusedToWritersOnly) {
  const zeb_test::ScratchDirectory scratch("zeb-tool-lock-mount");
  const fs::path store = scratch.path() / "store";
  fs::create_directory(store);
  ASSERT_TRUE(
      zeb_test::writeWholeFile(store / "zeb_5_2_2_1_0_0_0.gray", "abcd"));
  const fs::path input = scratch.path() / "in.bin";
  ASSERT_TRUE(zeb_test::writeWholeFile(input, "WXYZ"));
  const std::string said = onReadOnlyMount(store, [&] {
    return refusalOf({"-q", "--store", store.string(), "write", "1",
                      input.string()}) +
           "|" + refusalOf({"-q", "--store", store.string(), "ls"});
  });
  if (said.rfind("skip: ", 0) == 0) {
    GTEST_SKIP() << "the test needs a mount namespace to make a read-only "
                    "file system; "
                 << said;
  }
  EXPECT_EQ(said, lockRefusal(store, "it is on a read-only file system") + "|");
  EXPECT_EQ(zeb_test::readWholeFile(store / "zeb_5_2_2_1_0_0_0.gray"), "abcd");
}

#endif

}  // namespace
}  // namespace zeb_tool
