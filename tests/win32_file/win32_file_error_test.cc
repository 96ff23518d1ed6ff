// Failures that come from the system rather than from the caller's
// arguments, each made to happen for real, and the Windows error the caller
// sees for them. Most of the conditions exist on Linux only (symbolic link
// loops, FIFOs, descriptor limits, read-only mounts, files of /proc); each
// such test says so.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "win32/win32_file.h"
#include "win32_file_test_util.h"

#if !defined(_WIN32)
#include <fcntl.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#endif

namespace win32_file_test {
namespace {

class Win32FileErrorTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(writeWholeFile(file_, "0123456789")); }

  zeb_test::ScratchDirectory dir_{kScratchPrefix};
  const std::string file_ = childPath(dir_, "data.bin");
};

// Windows refuses to write the image of a running program, and Linux says
// ETXTBSY; reading it is fine on both.
TEST_F(Win32FileErrorTest, ARunningProgramCanBeReadButNotWritten) {
  const std::string self = thisProgram();
  ASSERT_FALSE(self.empty());
  {
    const ScopedHandle reader(openLikeStream(self, GENERIC_READ));
    EXPECT_TRUE(reader.valid()) << GetLastError();
  }
  for (const DWORD access :
       {DWORD{GENERIC_WRITE}, GENERIC_READ | GENERIC_WRITE}) {
    SCOPED_TRACE(accessName(access));
    SetLastError(ERROR_SUCCESS);
    const ScopedHandle writer(openLikeStream(self, access));
    EXPECT_FALSE(writer.valid());
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  }
}

#if !defined(_WIN32)
// Creating symbolic links takes a privilege on Windows, and its own error
// for a loop depends on the file system; the layer's answer is fixed.
TEST_F(Win32FileErrorTest, ASymbolicLinkLoopCannotBeResolved) {
  const std::string loop = childPath(dir_, "loop");
  ASSERT_EQ(::symlink(loop.c_str(), loop.c_str()), 0) << std::strerror(errno);
  const std::string inside = childPath(dir_, "loop/data.bin");
  for (const std::string& path : {loop, inside}) {
    SCOPED_TRACE(path);
    SetLastError(ERROR_SUCCESS);
    const ScopedHandle handle(openLikeStream(path, GENERIC_READ));
    EXPECT_FALSE(handle.valid());
    EXPECT_EQ(GetLastError(), ERROR_CANT_RESOLVE_FILENAME);

    WIN32_FILE_ATTRIBUTE_DATA data{};
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data),
              FALSE);
    EXPECT_EQ(GetLastError(), ERROR_CANT_RESOLVE_FILENAME);
  }
}

// Windows has no FIFOs. The open must not wait for the other end: a writer
// without a reader fails at once, a reader without a writer opens and then
// finds the end of the data; neither can seek. A failure the layer does not
// map is a general failure.
TEST_F(Win32FileErrorTest, AFifoOpensWithoutWaitingAndCannotSeek) {
  const std::string fifo = childPath(dir_, "fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);

  SetLastError(ERROR_SUCCESS);
  const ScopedHandle writer(openLikeStream(fifo, GENERIC_WRITE));
  EXPECT_FALSE(writer.valid());
  EXPECT_EQ(GetLastError(), ERROR_GEN_FAILURE);

  const ScopedHandle reader(openLikeStream(fifo, GENERIC_READ));
  ASSERT_TRUE(reader.valid()) << GetLastError();
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(SetFilePointer(reader.get(), 0, nullptr, FILE_BEGIN),
            INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), ERROR_GEN_FAILURE);
  char buffer[4];
  DWORD read = 7;
  EXPECT_EQ(ReadFile(reader.get(), buffer, sizeof(buffer), &read, nullptr),
            TRUE)
      << GetLastError();
  EXPECT_EQ(read, 0u);
}

// Windows has no per-process handle limit to lower. The limit is set to the
// lowest free descriptor, so the open's own descriptor is the one too many.
TEST_F(Win32FileErrorTest, RunningOutOfDescriptorsIsTooManyOpenFiles) {
  const int lowest = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(lowest, 0);
  ::close(lowest);
  rlimit saved;
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
  rlimit limited = saved;
  limited.rlim_cur = static_cast<rlim_t>(lowest);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limited), 0);
  SetLastError(ERROR_SUCCESS);
  const ScopedHandle refused(openLikeStream(file_, GENERIC_READ));
  const DWORD error = GetLastError();
  ::setrlimit(RLIMIT_NOFILE, &saved);

  EXPECT_FALSE(refused.valid());
  EXPECT_EQ(error, ERROR_TOO_MANY_OPEN_FILES);
  const ScopedHandle again(openLikeStream(file_, GENERIC_READ));
  EXPECT_TRUE(again.valid()) << GetLastError();
}

// The child's exit status when it cannot make a mount namespace of its own.
constexpr int kNoMountNamespace = 253;

// In a forked child: mounts the folder read-only where only this process
// sees it, then tries to open `file` in it for reading and for writing.
// Returns 0 if the write open worked, else its Win32 error (capped at 250),
// or 254 if the read open failed.
int openOnReadOnlyMount(const std::string& folder, const std::string& file) {
  if (::unshare(CLONE_NEWNS) != 0 ||
      ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      ::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
      ::mount(nullptr, folder.c_str(), nullptr,
              MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
    return kNoMountNamespace;
  }
  const HANDLE reader = openLikeStream(file, GENERIC_READ);
  if (reader == INVALID_HANDLE_VALUE) return 254;
  CloseHandle(reader);
  const HANDLE writer = openLikeStream(file, GENERIC_WRITE);
  if (writer != INVALID_HANDLE_VALUE) {
    CloseHandle(writer);
    return 0;
  }
  const DWORD error = GetLastError();
  return error < 250 ? static_cast<int>(error) : 250;
}

// Windows says ERROR_WRITE_PROTECT for a write-protected medium; a test
// there cannot make one. Needs the right to make a mount namespace.
TEST_F(Win32FileErrorTest, AFileOnAReadOnlyFileSystemIsWriteProtected) {
  const std::string folder = childPath(dir_, "mounted");
  ASSERT_TRUE(makeDirectory(folder));
  const std::string file = childPath(dir_, "mounted/data.bin");
  ASSERT_TRUE(writeWholeFile(file, "x"));
  const pid_t child = ::fork();
  ASSERT_GE(child, 0) << std::strerror(errno);
  // exit(), not _exit(): the child's coverage counts are written at exit.
  if (child == 0) std::exit(openOnReadOnlyMount(folder, file));
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    ASSERT_EQ(errno, EINTR);
  }
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == kNoMountNamespace) {
    GTEST_SKIP() << "cannot make a mount namespace here (needs CAP_SYS_ADMIN)";
  }
  EXPECT_EQ(WEXITSTATUS(status), static_cast<int>(ERROR_WRITE_PROTECT));
  // The mount was the child's alone.
  const ScopedHandle writer(openLikeStream(file, GENERIC_WRITE));
  EXPECT_TRUE(writer.valid()) << GetLastError();
}

// A file of /proc that takes only a number refuses other data with EINVAL;
// Windows has no such file.
TEST_F(Win32FileErrorTest, DataTheFileRefusesIsAnInvalidParameter) {
  const ScopedHandle setting(
      openLikeStream("/proc/self/oom_score_adj", GENERIC_WRITE));
  ASSERT_TRUE(setting.valid()) << GetLastError();
  DWORD written = 7;
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(WriteFile(setting.get(), "x", 1, &written, nullptr), FALSE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(written, 0u);
}

// This process's memory read as a file (/proc/self/mem, which Windows does
// not have): a read that runs from a mapped page into an unmapped one gets
// the mapped part and then fails, as a read from a failing disk does.
TEST_F(Win32FileErrorTest, AReadThatFailsPartWayReportsWhatItRead) {
  const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  // A low address, so that the 32-bit file position reaches it.
  char* mapped = nullptr;
  for (std::uintptr_t address = 0x10000000u; address < 0x70000000u;
       address += 0x10000000u) {
    void* at = ::mmap(reinterpret_cast<void*>(address), 2 * page,
                      PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
    if (at == reinterpret_cast<void*>(address)) {
      mapped = static_cast<char*>(at);
      break;
    }
    if (at != MAP_FAILED) ::munmap(at, 2 * page);
  }
  ASSERT_NE(mapped, nullptr) << "no free low address to map a page at";
  // Nothing is mapped after the first page.
  ASSERT_EQ(::munmap(mapped + page, page), 0);
  std::memset(mapped, 'm', page);

  const ScopedHandle memory(openLikeStream("/proc/self/mem", GENERIC_READ));
  const LONG position =
      static_cast<LONG>(reinterpret_cast<std::uintptr_t>(mapped));
  std::string buffer(2 * page, '\0');
  DWORD read = 7;
  BOOL result = FALSE;
  DWORD error = ERROR_SUCCESS;
  if (memory.valid() &&
      SetFilePointer(memory.get(), position, nullptr, FILE_BEGIN) ==
          static_cast<DWORD>(position)) {
    SetLastError(ERROR_SUCCESS);
    result = ReadFile(memory.get(), buffer.data(),
                      static_cast<DWORD>(buffer.size()), &read, nullptr);
    error = GetLastError();
  } else {
    ADD_FAILURE() << "cannot open and position /proc/self/mem: "
                  << GetLastError();
  }
  ::munmap(mapped, page);

  EXPECT_EQ(result, FALSE);
  EXPECT_EQ(error, ERROR_IO_DEVICE);
  EXPECT_EQ(read, page);
  EXPECT_EQ(buffer.substr(0, page), std::string(page, 'm'));
}
#endif  // !defined(_WIN32)

}  // namespace
}  // namespace win32_file_test
