/*
 * Starts another program with its standard output on a pipe and its standard error in a file, and
 * lets the caller read that output line by line, feed its input, kill it and collect its exit
 * status. Windows and POSIX each get a child class and a start(); both classes share LineBuffer,
 * which joins raw chunks into lines. start() closes the parent's copies of the child's pipe ends,
 * and readLine() depends on that to see the end of the output. wait() does not drain the pipe, so
 * a child that may write much should be read to its end first.
 */
#include "child_process.h"

#include <utility>

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "support/windows_process.h"
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

namespace zeb_crash {
namespace {

// Splits what arrives from the child into lines.
class LineBuffer {
 public:
  // Takes the next complete line out of the buffer, if there is one.
  bool take(std::string& line) {
    // With "ab\r\ncd" buffered, the newline is at 3, the line becomes "ab" once the '\r' is
    // dropped, and "cd" stays until a later chunk completes it. Without a newline, both the buffer
    // and the caller's line stay as they were.
    const std::size_t end = buffer_.find('\n');
    if (end == std::string::npos) return false;
    line = buffer_.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    buffer_.erase(0, end + 1);
    return true;
  }
  void add(const char* data, std::size_t size) { buffer_.append(data, size); }

 private:
  std::string buffer_;
};

#if defined(_WIN32)

std::string quoted(const std::string& argument) {
  return "\"" + argument + "\"";
}

// Owns the process and thread handles and both pipe ends; input is null when no input pipe was
// asked for.
class WindowsChild : public ChildProcess {
 public:
  WindowsChild(PROCESS_INFORMATION process, HANDLE output, HANDLE input)
      : process_(process), output_(output), input_(input) {}
  ~WindowsChild() override {
    closeInput();
    // A child nobody waited for is ended here, so destruction does not wait for it to finish by
    // itself.
    if (!waited_) {
      kill();
      wait();
    }
    CloseHandle(output_);
    CloseHandle(process_.hThread);
    CloseHandle(process_.hProcess);
  }

  bool readLine(std::string& line) override {
    while (!lines_.take(line)) {
      char chunk[4096];
      DWORD read = 0;
      // ReadFile fails once the last write handle of the pipe is closed, so the normal end of
      // output and a read error both return false. Text after the last newline is never handed
      // out.
      if (!ReadFile(output_, chunk, sizeof chunk, &read, nullptr) ||
          read == 0) {
        return false;
      }
      lines_.add(chunk, read);
    }
    return true;
  }
  // The child's exit code becomes 137, so a later wait() returns false. TerminateProcess only
  // starts the ending; wait() is what sees it through.
  void kill() override { TerminateProcess(process_.hProcess, 137); }
  bool wait() override {
    WaitForSingleObject(process_.hProcess, INFINITE);
    waited_ = true;
    // Starts as a failure, so a failed query does not pass for a clean exit.
    DWORD status = 1;
    GetExitCodeProcess(process_.hProcess, &status);
    status_ = static_cast<int>(status);
    return status == 0;
  }
  int exitStatus() const override { return status_; }
  bool writeInput(const void* data, std::size_t size) override {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
      DWORD written = 0;
      // The size is capped before the cast, because DWORD is narrower than a 64-bit size_t. 2.5
      // MiB goes out as 1, 1 and 0.5 MiB if each write is taken whole.
      const DWORD piece =
          static_cast<DWORD>(size < (1u << 20) ? size : (1u << 20));
      if (input_ == nullptr ||
          !WriteFile(input_, bytes, piece, &written, nullptr) || written == 0) {
        return false;
      }
      bytes += written;
      size -= written;
    }
    return true;
  }
  void closeInput() override {
    // Closing the write end is how the child sees the end of its input. The null makes a second
    // call do nothing and a later writeInput() return false.
    if (input_ != nullptr) {
      CloseHandle(input_);
      input_ = nullptr;
    }
  }

 private:
  PROCESS_INFORMATION process_;
  HANDLE output_;
  HANDLE input_;
  LineBuffer lines_;
  bool waited_ = false;
  int status_ = -1;
};

#else

// Owns the child's pid until it is reaped, and both descriptors; input is -1 when there is no pipe
// to write to.
class PosixChild : public ChildProcess {
 public:
  PosixChild(pid_t pid, int output, int input)
      : pid_(pid), output_(output), input_(input) {}
  ~PosixChild() override {
    closeInput();
    // After waitpid has reaped the child the system may reuse its pid, so the signal goes out only
    // if wait() has not run.
    if (!waited_) {
      kill();
      wait();
    }
    close(output_);
  }

  bool readLine(std::string& line) override {
    while (!lines_.take(line)) {
      char chunk[4096];
      const ssize_t read = ::read(output_, chunk, sizeof chunk);
      // A signal handler can interrupt the read before any data arrives; that is not the end of
      // the output.
      if (read < 0 && errno == EINTR) continue;
      if (read <= 0) return false;
      lines_.add(chunk, static_cast<std::size_t>(read));
    }
    return true;
  }
  void kill() override { ::kill(pid_, SIGKILL); }
  bool wait() override {
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    waited_ = true;
    // Only a normal exit carries a status. A child ended by a signal, as after kill(), gives -1,
    // so wait() returns false.
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return status_ == 0;
  }
  int exitStatus() const override { return status_; }
  // The caller ignores SIGPIPE, so a child that stopped reading shows as
  // EPIPE here.
  bool writeInput(const void* data, std::size_t size) override {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
      const ssize_t written = input_ < 0 ? -1 : ::write(input_, bytes, size);
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) return false;
      // write() may take only part of the data, so the loop resumes behind what was accepted.
      bytes += written;
      size -= static_cast<std::size_t>(written);
    }
    return true;
  }
  void closeInput() override {
    if (input_ >= 0) {
      close(input_);
      input_ = -1;
    }
  }

 private:
  pid_t pid_;
  int output_;
  int input_;
  LineBuffer lines_;
  bool waited_ = false;
  int status_ = -1;
};

#endif

}  // namespace

#if defined(_WIN32)

std::unique_ptr<ChildProcess> ChildProcess::start(
    const std::string& program, const std::vector<std::string>& arguments,
    const std::string& errorPath, std::string* error, bool pipeInput) {
  SECURITY_ATTRIBUTES inherit{};
  inherit.nLength = sizeof inherit;
  inherit.bInheritHandle = TRUE;
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) {
    *error = "CreatePipe failed: " + std::to_string(GetLastError());
    return nullptr;
  }
  // CreatePipe made both ends inheritable; the child needs only the write end.
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  HANDLE errorFile =
      CreateFileA(errorPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (errorFile == INVALID_HANDLE_VALUE) {
    *error =
        "cannot create " + errorPath + ": " + std::to_string(GetLastError());
    CloseHandle(readEnd);
    CloseHandle(writeEnd);
    return nullptr;
  }
  HANDLE inputRead = nullptr;
  HANDLE inputWrite = nullptr;
  if (pipeInput) {
    if (!CreatePipe(&inputRead, &inputWrite, &inherit, 0)) {
      *error = "CreatePipe failed: " + std::to_string(GetLastError());
      CloseHandle(readEnd);
      CloseHandle(writeEnd);
      CloseHandle(errorFile);
      return nullptr;
    }
    // If the child inherited this end, it would hold its own input open and never see it end after
    // closeInput().
    SetHandleInformation(inputWrite, HANDLE_FLAG_INHERIT, 0);
  }
  std::string commandLine = quoted(program);
  for (const std::string& argument : arguments)
    commandLine += " " + quoted(argument);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = pipeInput ? inputRead : GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = writeEnd;
  startup.hStdError = errorFile;
  PROCESS_INFORMATION process{};
  const BOOL started = zeb_test::createProcess(program.c_str(), &commandLine[0],
                                               TRUE, &startup, &process);
  // Taken before the CloseHandle calls, which may overwrite the last error.
  const DWORD startError = GetLastError();
  // The child holds its own copies; the pipe ends when the child does.
  CloseHandle(writeEnd);
  CloseHandle(errorFile);
  if (inputRead != nullptr) CloseHandle(inputRead);
  if (!started) {
    *error = "cannot start " + program + ": " + std::to_string(startError);
    CloseHandle(readEnd);
    if (inputWrite != nullptr) CloseHandle(inputWrite);
    return nullptr;
  }
  return std::unique_ptr<ChildProcess>(
      new WindowsChild(process, readEnd, inputWrite));
}

std::string programFolder() {
  char path[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder(path, length);
  // Cuts at the last separator of either kind, leaving none at the end: "C:\a\b.exe" gives "C:\a".
  return folder.substr(0, folder.find_last_of("\\/"));
}

#else

std::unique_ptr<ChildProcess> ChildProcess::start(
    const std::string& program, const std::vector<std::string>& arguments,
    const std::string& errorPath, std::string* error, bool pipeInput) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) {
    *error = std::string("pipe failed: ") + std::strerror(errno);
    return nullptr;
  }
  const int errorFile =
      open(errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (errorFile < 0) {
    *error = "cannot create " + errorPath + ": " + std::strerror(errno);
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    return nullptr;
  }
  // Close-on-exec, so that no later child holds the input open.
  int inputEnds[2] = {-1, -1};
  if (pipeInput && pipe2(inputEnds, O_CLOEXEC) != 0) {
    *error = std::string("pipe failed: ") + std::strerror(errno);
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    close(errorFile);
    return nullptr;
  }
  // The argument list is built before the fork because allocating is not async-signal-safe. argv
  // points into these strings, so they must not change or go away before execv.
  std::vector<std::string> all{program};
  all.insert(all.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& argument : all) argv.push_back(&argument[0]);
  argv.push_back(nullptr);

  const pid_t pid = fork();
  if (pid == 0) {
    // In the child only async-signal-safe calls until exec.
    dup2(pipeEnds[1], STDOUT_FILENO);
    dup2(errorFile, STDERR_FILENO);
    // dup2 leaves close-on-exec off on the copy, so standard input survives execv while the
    // original descriptors close.
    if (inputEnds[0] >= 0) dup2(inputEnds[0], STDIN_FILENO);
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    execv(program.c_str(), argv.data());
    // A program that cannot be executed still gives the caller a child object: its output ends at
    // once and wait() stores 127. _exit leaves the parent's exit handlers and unflushed stdio
    // buffers alone.
    _exit(127);
  }
  // While the parent kept this write end open, read() would never report the end of the output.
  close(pipeEnds[1]);
  close(errorFile);
  if (inputEnds[0] >= 0) close(inputEnds[0]);
  if (pid < 0) {
    *error = std::string("fork failed: ") + std::strerror(errno);
    close(pipeEnds[0]);
    if (inputEnds[1] >= 0) close(inputEnds[1]);
    return nullptr;
  }
  return std::unique_ptr<ChildProcess>(
      new PosixChild(pid, pipeEnds[0], inputEnds[1]));
}

std::string programFolder() {
  char path[4096];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
  // A failed readlink returns -1, which becomes an empty path here. readlink adds no terminator,
  // so the length is needed.
  const std::string folder(path,
                           length > 0 ? static_cast<std::size_t>(length) : 0);
  return folder.substr(0, folder.find_last_of('/'));
}

#endif

}  // namespace zeb_crash
