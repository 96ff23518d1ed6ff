/*
 * Pins down which CreateFileA calls open a file and which last error the others leave. Each test
 * gets a ten-byte file and an empty folder `sub` in a scratch directory. One test varies access
 * and hint flags on calls that must work, another the path, with the error Windows gives for each.
 * The tests built only outside Windows cover names that are too long and arguments the layer
 * refuses, and then check that no refused call changed or created a file.
 */
#include <gtest/gtest.h>

#include <string>

#include "win32/win32_file.h"
#include "win32_file_test_util.h"

namespace win32_file_test {
namespace {

constexpr char kContents[] = "0123456789";

// The access combinations that must be accepted; the tests loop over them so that neither success
// nor the error for a bad path depends on the access asked for.
constexpr DWORD kAccesses[] = {GENERIC_READ, GENERIC_WRITE,
                               GENERIC_READ | GENERIC_WRITE};

class Win32FileOpenTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(writeWholeFile(file_, kContents));
    ASSERT_TRUE(makeDirectory(childPath(dir_, "sub")));
  }

  zeb_test::ScratchDirectory dir_{kScratchPrefix};
  const std::string file_ = childPath(dir_, "data.bin");
};

TEST_F(Win32FileOpenTest, OpensAnExistingFileWithEachAccessAndHint) {
  // Each hint appears alone here; both together are refused, as
  // RefusesArgumentsTheStreamNeverPasses checks.
  constexpr DWORD kFlags[] = {
      FILE_ATTRIBUTE_NORMAL,
      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_RANDOM_ACCESS,
      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN,
  };
  for (const DWORD access : kAccesses) {
    for (const DWORD flags : kFlags) {
      SCOPED_TRACE(testing::Message()
                   << accessName(access) << " flags=0x" << std::hex << flags);
      // Called directly because openLikeStream takes only a path and an access, while this test
      // varies the flags.
      const HANDLE handle = CreateFileA(file_.c_str(), access, FILE_SHARE_READ,
                                        nullptr, OPEN_EXISTING, flags, nullptr);
      ASSERT_NE(handle, INVALID_HANDLE_VALUE) << GetLastError();
      // Failure is reported as INVALID_HANDLE_VALUE, which is not null, so the check above would
      // let a null handle pass.
      EXPECT_NE(handle, nullptr);
      EXPECT_EQ(CloseHandle(handle), TRUE);
      // Opening an existing file must not truncate it, even for writing.
      EXPECT_EQ(readWholeFile(file_), kContents);
    }
  }
}

TEST_F(Win32FileOpenTest, FailsWithTheErrorWindowsGivesForThePath) {
  struct Case {
    const char* label;
    std::string path;
    DWORD error;
  };
  // The code depends on which part of the path is missing. If only the last name is, as in
  // "sub/absent.bin", it is ERROR_FILE_NOT_FOUND. If a folder before it is missing, or is really a
  // file as in "data.bin/x", it is ERROR_PATH_NOT_FOUND.
  const Case cases[] = {
      {"missing file", childPath(dir_, "absent.bin"), ERROR_FILE_NOT_FOUND},
      {"missing file in subfolder", childPath(dir_, "sub/absent.bin"),
       ERROR_FILE_NOT_FOUND},
      {"missing folder", childPath(dir_, "absent/data.bin"),
       ERROR_PATH_NOT_FOUND},
      {"missing folders", childPath(dir_, "a/b/c/data.bin"),
       ERROR_PATH_NOT_FOUND},
      {"file used as folder", childPath(dir_, "data.bin/x"),
       ERROR_PATH_NOT_FOUND},
      // Windows opens a folder only with FILE_FLAG_BACKUP_SEMANTICS.
      {"folder", childPath(dir_, "sub"), ERROR_ACCESS_DENIED},
  };
  for (const Case& c : cases) {
    for (const DWORD access : kAccesses) {
      SCOPED_TRACE(testing::Message() << c.label << " " << accessName(access));
      // Without this reset, a code left by the previous round could pass for this one's, as
      // neighbouring rows expect the same error.
      SetLastError(ERROR_SUCCESS);
      const ScopedHandle handle(openLikeStream(c.path, access));
      EXPECT_EQ(handle.get(), INVALID_HANDLE_VALUE);
      EXPECT_EQ(GetLastError(), c.error);
    }
  }
}

#if !defined(_WIN32)
// A name longer than the file system takes (255 bytes on Linux) within
// MAX_PATH: the system's refusal, given as Windows' code. What Windows says
// depends on its file system, so only the layer's answer is fixed.
TEST_F(Win32FileOpenTest, AnOverLongNameIsOutOfRange) {
  // The 300-character name exceeds both the 255-byte name limit and MAX_PATH (260). The bare
  // 256-character name exceeds only the first, so it is the row that shows the file system's own
  // refusal being translated. Being relative, it is looked up in the working directory.
  for (const std::string& path :
       {childPath(dir_, std::string(300, 'n')), std::string(256, 'n')}) {
    SCOPED_TRACE(path.size());
    const ScopedHandle handle(openLikeStream(path, GENERIC_READ));
    EXPECT_EQ(handle.get(), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILENAME_EXCED_RANGE);
  }
}

// Real Windows accepts all of these; the layer supports only what the
// stream passes and refuses the rest before it touches the file.
TEST_F(Win32FileOpenTest, RefusesArgumentsTheStreamNeverPasses) {
  // A valid handle for the "template" row, so that the refusal there cannot be put down to a bad
  // handle.
  const ScopedHandle other(openLikeStream(file_, GENERIC_READ));
  ASSERT_TRUE(other.valid());
  // Serves only to give the "security attributes" row a pointer that is not null.
  int security_attributes = 0;
  // After the label, the fields follow CreateFileA's parameters in order.
  struct Case {
    const char* label;
    const char* path;
    DWORD access;
    DWORD share;
    LPSECURITY_ATTRIBUTES security;
    DWORD disposition;
    DWORD flags;
    HANDLE templ;
  };
  const DWORD kRead = GENERIC_READ;
  const DWORD kShare = FILE_SHARE_READ;
  const DWORD kNormal = FILE_ATTRIBUTE_NORMAL;
  const char* path = file_.c_str();
  // Names a file that does not exist, so CREATE_NEW and OPEN_ALWAYS would leave a visible trace if
  // they were carried out. The string needs its own variable because `fresh` points into it.
  const std::string fresh_path = childPath(dir_, "new.bin");
  const char* fresh = fresh_path.c_str();
  // Apart from what its label names, a row passes values that are accepted elsewhere, so the
  // refusal can be traced to that one argument. The rows that would empty a file, CREATE_ALWAYS
  // and TRUNCATE_EXISTING, aim at the existing file with write access, where carrying them out
  // would destroy its contents.
  const Case cases[] = {
      {"null path", nullptr, kRead, kShare, nullptr, OPEN_EXISTING, kNormal,
       nullptr},
      {"no access", path, 0, kShare, nullptr, OPEN_EXISTING, kNormal, nullptr},
      {"execute access", path, kRead | 0x20000000u, kShare, nullptr,
       OPEN_EXISTING, kNormal, nullptr},
      {"specific access right", path, 0x0001u, kShare, nullptr, OPEN_EXISTING,
       kNormal, nullptr},
      {"exclusive", path, kRead, 0, nullptr, OPEN_EXISTING, kNormal, nullptr},
      {"share write", path, kRead, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
       kNormal, nullptr},
      {"share read+write", path, kRead, FILE_SHARE_READ | FILE_SHARE_WRITE,
       nullptr, OPEN_EXISTING, kNormal, nullptr},
      {"share delete", path, kRead, FILE_SHARE_READ | FILE_SHARE_DELETE,
       nullptr, OPEN_EXISTING, kNormal, nullptr},
      {"security attributes", path, kRead, kShare,
       reinterpret_cast<LPSECURITY_ATTRIBUTES>(&security_attributes),
       OPEN_EXISTING, kNormal, nullptr},
      {"create new", fresh, kRead, kShare, nullptr, CREATE_NEW, kNormal,
       nullptr},
      {"create always", path, GENERIC_WRITE, kShare, nullptr, CREATE_ALWAYS,
       kNormal, nullptr},
      {"open always", fresh, kRead, kShare, nullptr, OPEN_ALWAYS, kNormal,
       nullptr},
      {"truncate existing", path, GENERIC_WRITE, kShare, nullptr,
       TRUNCATE_EXISTING, kNormal, nullptr},
      {"no attributes", path, kRead, kShare, nullptr, OPEN_EXISTING, 0,
       nullptr},
      {"read-only attribute", path, kRead, kShare, nullptr, OPEN_EXISTING,
       FILE_ATTRIBUTE_READONLY, nullptr},
      {"overlapped", path, kRead, kShare, nullptr, OPEN_EXISTING,
       kNormal | 0x40000000u, nullptr},
      {"both access hints", path, kRead, kShare, nullptr, OPEN_EXISTING,
       kNormal | FILE_FLAG_RANDOM_ACCESS | FILE_FLAG_SEQUENTIAL_SCAN, nullptr},
      {"template", path, kRead, kShare, nullptr, OPEN_EXISTING, kNormal,
       other.get()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    SetLastError(ERROR_SUCCESS);
    const ScopedHandle handle(CreateFileA(c.path, c.access, c.share, c.security,
                                          c.disposition, c.flags, c.templ));
    EXPECT_EQ(handle.get(), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
  // An error code alone does not prove that nothing happened first. Intact contents rule out a
  // truncation, and the failing open below rules out a newly created file.
  EXPECT_EQ(readWholeFile(file_), kContents);
  const ScopedHandle created(openLikeStream(fresh_path, GENERIC_READ));
  EXPECT_FALSE(created.valid()) << "a refused open created " << fresh_path;
}
#endif  // !defined(_WIN32)

}  // namespace
}  // namespace win32_file_test
