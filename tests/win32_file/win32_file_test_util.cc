/*
 * Gives the tests their file setup, the stream's way of opening a file, and a second process that
 * tries the same open. openInChildProcess starts this same program with one "--open-child="
 * argument; there runOpenChildIfAsked parses it, opens the file and turns the outcome into an exit
 * status, which the parent returns to the test. Both ends must agree on the flag, the access names
 * and the status codes, so a change to one needs the other. The setup helpers exist once for
 * Windows and once for POSIX, and report failure by their result.
 */
#include "win32_file_test_util.h"

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#if defined(_WIN32)
#include <winioctl.h>

#include "support/windows_process.h"
#else
#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstring>

// Handed to posix_spawn so that the child runs in the same environment as the tests.
extern char** environ;
#endif

namespace win32_file_test {

namespace fs = std::filesystem;

namespace {

// An array and not a pointer, so that sizeof minus 1 is the length of the prefix, 13.
constexpr char kOpenChildFlag[] = "--open-child=";

// The inverse of accessName. 0 stands for an unknown name, including the "?" accessName gives for
// other masks; runOpenChildIfAsked takes it as a malformed argument.
DWORD accessFromName(const std::string& name) {
  if (name == "r") return GENERIC_READ;
  if (name == "w") return GENERIC_WRITE;
  if (name == "rw") return GENERIC_READ | GENERIC_WRITE;
  return 0;
}

}  // namespace

// Callers write '/' in nested names such as "absent/data.bin"; make_preferred turns it into the
// platform's separator.
std::string childPath(const zeb_test::ScratchDirectory& dir,
                      const std::string& name) {
  return (dir.path() / fs::path(name).make_preferred()).string();
}

// OPEN_EXISTING means the file must be there already. The caller closes the handle, and on
// INVALID_HANDLE_VALUE must read GetLastError before another call changes it.
HANDLE openLikeStream(const std::string& path, DWORD access) {
  return CreateFileA(path.c_str(), access, FILE_SHARE_READ, nullptr,
                     OPEN_EXISTING,
                     FILE_ATTRIBUTE_NORMAL | FILE_FLAG_RANDOM_ACCESS, nullptr);
}

// The names also travel to the child process, where accessFromName reads them back, and form part
// of test names.
const char* accessName(DWORD access) {
  switch (access) {
    case GENERIC_READ:
      return "r";
    case GENERIC_WRITE:
      return "w";
    case GENERIC_READ | GENERIC_WRITE:
      return "rw";
    default:
      return "?";
  }
}

// Also false when the directory already exists, since nothing was created then.
bool makeDirectory(const std::string& path) {
  std::error_code error;
  return fs::create_directory(path, error);
}

#if defined(_WIN32)

namespace {

std::string win32Error(DWORD error) { return "error " + std::to_string(error); }

// Sharing everything does not override other handles: a GENERIC_WRITE open still fails while a
// handle from openLikeStream is held.
HANDLE openForAttributes(const std::string& path, DWORD access) {
  return CreateFileA(path.c_str(), access,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

bool resizeFile(const std::string& path, std::uint64_t size) {
  const ScopedHandle file(openForAttributes(path, GENERIC_WRITE));
  if (!file.valid()) return false;
  DWORD unused = 0;
  // Sparse where the file system can, so that large sizes take no space;
  // without it the size is still right.
  DeviceIoControl(file.get(), FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &unused,
                  nullptr);
  LARGE_INTEGER end;
  end.QuadPart = static_cast<LONGLONG>(size);
  // SetEndOfFile puts the end at the file pointer, so the move has to succeed first.
  return SetFilePointerEx(file.get(), end, nullptr, FILE_BEGIN) &&
         SetEndOfFile(file.get());
}

bool setLastWriteTime(const std::string& path, std::int64_t unix_seconds,
                      std::int32_t nanoseconds) {
  const ScopedHandle file(openForAttributes(path, FILE_WRITE_ATTRIBUTES));
  if (!file.valid()) return false;
  // Moves the start from 1970 to 1601 and counts in 100 ns steps; the division drops what is
  // finer, so 199 ns becomes one step.
  const std::uint64_t ticks =
      static_cast<std::uint64_t>(unix_seconds + 11644473600LL) * 10000000u +
      static_cast<std::uint64_t>(nanoseconds / 100);
  FILETIME time;
  time.dwLowDateTime = static_cast<DWORD>(ticks & 0xFFFFFFFFu);
  time.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
  return SetFileTime(file.get(), nullptr, nullptr, &time);
}

bool setReadOnly(const std::string& path, bool read_only) {
  // This replaces the attributes as a set, so others such as hidden are cleared as well.
  return SetFileAttributesA(path.c_str(), read_only ? FILE_ATTRIBUTE_READONLY
                                                    : FILE_ATTRIBUTE_NORMAL);
}

// 1 when inheritable, 0 when not, -1 when it cannot tell. Only the POSIX version needs the path.
int handleIsInheritable(HANDLE handle, const std::string&) {
  DWORD flags = 0;
  if (!GetHandleInformation(handle, &flags)) return -1;
  return (flags & HANDLE_FLAG_INHERIT) != 0 ? 1 : 0;
}

std::string thisProgram() {
  char self[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, self, MAX_PATH);
  // A path that does not fit is cut and reported with the full buffer length, so that length
  // counts as failure.
  return length == 0 || length == MAX_PATH ? std::string()
                                           : std::string(self, length);
}

int openInChildProcess(const std::string& path, DWORD access,
                       std::string* why) {
  const std::string self = thisProgram();
  if (self.empty()) {
    *why = "GetModuleFileNameA failed: " + win32Error(GetLastError());
    return -1;
  }
  // Quoted so that spaces in either path do not split the arguments.
  std::string command = "\"" + self + "\" \"" + kOpenChildFlag + path + "," +
                        accessName(access) + "\"";
  STARTUPINFOA startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  if (!zeb_test::createProcess(nullptr, command.data(), FALSE, &startup,
                               &process)) {
    *why = "CreateProcessA failed: " + win32Error(GetLastError());
    return -1;
  }
  CloseHandle(process.hThread);
  int result = -1;
  DWORD status = 0;
  // Before the process ends, GetExitCodeProcess would report STILL_ACTIVE instead of the child's
  // result.
  if (WaitForSingleObject(process.hProcess, INFINITE) != WAIT_OBJECT_0) {
    *why = "WaitForSingleObject failed: " + win32Error(GetLastError());
  } else if (!GetExitCodeProcess(process.hProcess, &status)) {
    *why = "GetExitCodeProcess failed: " + win32Error(GetLastError());
  } else {
    result = static_cast<int>(status);
  }
  CloseHandle(process.hProcess);
  return result;
}

#else  // !defined(_WIN32)

// truncate() needs an existing file and grows it with a hole, so large sizes need hardly any
// space.
bool resizeFile(const std::string& path, std::uint64_t size) {
  return ::truncate(path.c_str(), static_cast<off_t>(size)) == 0;
}

bool setLastWriteTime(const std::string& path, std::int64_t unix_seconds,
                      std::int32_t nanoseconds) {
  struct timespec times[2];
  times[0].tv_sec = 0;
  // Leaves the access time as it is; only the second entry, the modification time, is set.
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = static_cast<time_t>(unix_seconds);
  times[1].tv_nsec = nanoseconds;
  return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

bool setReadOnly(const std::string& path, bool read_only) {
  return ::chmod(path.c_str(), read_only ? 0444 : 0644) == 0;
}

int handleIsInheritable(HANDLE, const std::string& path) {
  // The layer does not show its descriptor; the one this process has open
  // on the file is it, as long as the test holds a single handle.
  char target[PATH_MAX];
  // The links in /proc/self/fd hold resolved paths, so a path through a symbolic link would not
  // match as given.
  if (::realpath(path.c_str(), target) == nullptr) return -1;
  DIR* fds = ::opendir("/proc/self/fd");
  if (fds == nullptr) return -1;
  int result = -1;
  while (const dirent* entry = ::readdir(fds)) {
    const std::string link = std::string("/proc/self/fd/") + entry->d_name;
    char linked[PATH_MAX];
    // readlink adds no terminator, so one byte is kept for it.
    const ssize_t length = ::readlink(link.c_str(), linked, sizeof(linked) - 1);
    // Also skips "." and "..", which are not links, so std::stoi below sees only descriptor
    // numbers.
    if (length <= 0) continue;
    linked[length] = '\0';
    if (std::string(linked) != target) continue;
    const int flags = ::fcntl(std::stoi(entry->d_name), F_GETFD);
    if (flags >= 0) result = (flags & FD_CLOEXEC) != 0 ? 0 : 1;
    break;
  }
  ::closedir(fds);
  return result;
}

std::string thisProgram() {
  char self[PATH_MAX];
  // readlink cuts a long path without an error, so a completely filled buffer is treated as
  // failure.
  const ssize_t length = ::readlink("/proc/self/exe", self, sizeof(self));
  return length <= 0 || static_cast<std::size_t>(length) == sizeof(self)
             ? std::string()
             : std::string(self, static_cast<std::size_t>(length));
}

int openInChildProcess(const std::string& path, DWORD access,
                       std::string* why) {
  // Resolved in the new process before it loads a program, when the link still names this
  // executable.
  std::string self = "/proc/self/exe";
  std::string argument =
      std::string(kOpenChildFlag) + path + "," + accessName(access);
  char* argv[] = {self.data(), argument.data(), nullptr};
  pid_t child = 0;
  // posix_spawn returns its error instead of setting errno.
  const int spawned =
      ::posix_spawn(&child, self.c_str(), nullptr, nullptr, argv, environ);
  if (spawned != 0) {
    *why = "posix_spawn failed: " + std::string(std::strerror(spawned));
    return -1;
  }
  int status = 0;
  // A signal can interrupt the wait; giving up then would leave the child unreaped.
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) {
      *why = "waitpid failed: " + std::string(std::strerror(errno));
      return -1;
    }
  }
  // A killed child has no exit status, and must not be mistaken for a Win32 error.
  if (!WIFEXITED(status)) {
    *why = WIFSIGNALED(status) ? "the child was killed by signal " +
                                     std::to_string(WTERMSIG(status))
                               : "the child did not exit";
    return -1;
  }
  return WEXITSTATUS(status);
}

#endif  // defined(_WIN32)

// False means a normal test run. True means *status is the exit status: 0 for success, 1 to 249
// for the Win32 error itself, 250 for a larger one, 251 for a malformed argument, 252 for a failed
// close.
bool runOpenChildIfAsked(int argc, char** argv, int* status) {
  if (argc != 2) return false;
  const std::string argument = argv[1];
  if (argument.rfind(kOpenChildFlag, 0) != 0) return false;
  const std::string value = argument.substr(sizeof(kOpenChildFlag) - 1);
  // The last comma separates the access, as a path may contain commas: "a,b.bin,rw" gives
  // "a,b.bin" and "rw".
  const std::string::size_type comma = value.rfind(',');
  const DWORD access =
      comma == std::string::npos ? 0 : accessFromName(value.substr(comma + 1));
  if (access == 0) {
    *status = 251;
    return true;
  }
  const HANDLE handle = openLikeStream(value.substr(0, comma), access);
  if (handle == INVALID_HANDLE_VALUE) {
    // POSIX keeps only the low 8 bits of an exit status, so an error of 256 would arrive as 0, a
    // success; hence the cap.
    const DWORD error = GetLastError();
    *status = error < 250 ? static_cast<int>(error) : 250;
    return true;
  }
  *status = CloseHandle(handle) ? 0 : 252;
  return true;
}

}  // namespace win32_file_test
