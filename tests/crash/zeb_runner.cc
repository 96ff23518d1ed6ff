/*
 * Builds the command line of the zeb tool, runs it as a child process and gathers what it leaves
 * behind. A full run goes through start(), feeds and closes the input, drains standard output to
 * its end, and only then waits for the exit status and reads the errors file.
 */
#include "zeb_runner.h"

#include <utility>

#include "support/whole_file.h"

namespace zeb_crash {

#if defined(_WIN32)
constexpr char kSeparator[] = "\\";
#else
constexpr char kSeparator[] = "/";
#endif

ZebRunner::ZebRunner(std::string store, std::string errorsPath)
    : store_(std::move(store)), errorsPath_(std::move(errorsPath)) {}

std::unique_ptr<ChildProcess> ZebRunner::start(
    std::vector<std::string> arguments, bool pipeInput,
    std::string* error) const {
  arguments.insert(arguments.begin(), {"--store", store_});
  return ChildProcess::start(programFolder() + kSeparator + ZEB_TOOL_NAME,
                             arguments, errorsPath_, error, pipeInput);
}

ZebRun ZebRunner::run(const std::vector<std::string>& arguments,
                      const std::string* input) const {
  ZebRun result;
  std::string error;
  std::unique_ptr<ChildProcess> child =
      start(arguments, input != nullptr, &error);
  if (!child) {
    // The status keeps its initial -1, and the reason for the failed start takes the place of the
    // child's standard error.
    result.err = error;
    return result;
  }
  if (input != nullptr) {
    child->writeInput(input->data(), input->size());
    // The child sees the end of its input only once the pipe is closed.
    child->closeInput();
  }
  std::string line;
  while (child->readLine(line)) result.out += line + "\n";
  child->wait();
  result.status = child->exitStatus();
  result.err = errors();
  return result;
}

std::string ZebRunner::errors() const {
  std::string text = zeb_test::readWholeFile(errorsPath_);
  std::string::size_type cr;
  while ((cr = text.find('\r')) != std::string::npos) text.erase(cr, 1);
  return text;
}

}  // namespace zeb_crash
