// Runs the zeb tool of this build as a child process on one store, as a
// user would, and gives back its status and output.
#ifndef TESTS_CRASH_ZEB_RUNNER_H_
#define TESTS_CRASH_ZEB_RUNNER_H_

#include <memory>
#include <string>
#include <vector>

#include "child_process.h"

namespace zeb_crash {

struct ZebRun {
  int status = -1;
  std::string out;
  std::string err;  // without carriage returns
};

class ZebRunner {
 public:
  // `errorsPath`: a file for the child's standard error.
  ZebRunner(std::string store, std::string errorsPath);

  // Starts zeb with "--store <store>" and `arguments`; empty on failure,
  // with `error` set.
  std::unique_ptr<ChildProcess> start(std::vector<std::string> arguments,
                                      bool pipeInput, std::string* error) const;
  // Runs zeb to its end, with `input` on its standard input when given.
  ZebRun run(const std::vector<std::string>& arguments,
             const std::string* input = nullptr) const;
  // What the last child wrote on standard error.
  std::string errors() const;

 private:
  std::string store_;
  std::string errorsPath_;
};

}  // namespace zeb_crash

#endif  // TESTS_CRASH_ZEB_RUNNER_H_
