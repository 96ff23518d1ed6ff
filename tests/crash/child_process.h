// A child program whose standard output the parent reads line by line, whose
// standard input the parent may feed through a pipe, and which the parent
// can kill outright: SIGKILL on Linux, TerminateProcess on Windows, so the
// child gets no chance to flush or clean up.
#ifndef TESTS_CRASH_CHILD_PROCESS_H_
#define TESTS_CRASH_CHILD_PROCESS_H_

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace zeb_crash {

class ChildProcess {
 public:
  // Starts `program` with `arguments`; its standard output goes to a pipe
  // that readLine reads, its standard error into the file `errorPath`, and
  // with `pipeInput` its standard input comes from writeInput (otherwise it
  // is the parent's). Empty, with `error` set, when the program cannot be
  // started.
  static std::unique_ptr<ChildProcess> start(
      const std::string& program, const std::vector<std::string>& arguments,
      const std::string& errorPath, std::string* error, bool pipeInput = false);

  virtual ~ChildProcess() = default;

  // The next line the child printed, without its line end; false once the
  // child's output has ended. A last line without a line end is dropped: the
  // child died while printing it.
  virtual bool readLine(std::string& line) = 0;
  // Kills the child at once. Lines it printed before can still be read.
  virtual void kill() = 0;
  // Waits for the child to end; true when it ended by itself with status 0.
  virtual bool wait() = 0;
  // Once wait() returned: the child's exit status, or -1 when it did not
  // end by itself (Linux) or 137 (TerminateProcess's code, Windows).
  virtual int exitStatus() const = 0;

  // Writes all of `data` to the child's standard input; false when the
  // child no longer reads it. Only for a child started with `pipeInput`.
  virtual bool writeInput(const void* data, std::size_t size) = 0;
  // Ends the child's standard input.
  virtual void closeInput() = 0;
};

// The full path of the folder that holds the running program.
std::string programFolder();

}  // namespace zeb_crash

#endif  // TESTS_CRASH_CHILD_PROCESS_H_
