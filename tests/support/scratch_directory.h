// A fresh, empty directory for one test, removed with everything in it when
// the object goes; a file that cannot be removed (on Windows: one still
// open) fails the test.
#ifndef TESTS_SUPPORT_SCRATCH_DIRECTORY_H_
#define TESTS_SUPPORT_SCRATCH_DIRECTORY_H_

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>

#include "support/whole_file.h"

namespace zeb_test {

class ScratchDirectory {
 public:
  // Named after `prefix` and the running test, so that tests running in
  // parallel processes never share one; a counter keeps several in one
  // test apart.
  explicit ScratchDirectory(const std::string& prefix) {
    static std::atomic<unsigned> counter{0};
    const ::testing::TestInfo* test =
        ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string testName =
        test != nullptr
            ? std::string(test->test_suite_name()) + "." + test->name()
            : std::string("none");
    const std::string stem =
        prefix + "-" + std::to_string(std::hash<std::string>()(testName)) + "-";
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    do {
      path_ = base / (stem + std::to_string(counter++));
    } while (!std::filesystem::create_directory(path_));
  }
  ~ScratchDirectory() {
    std::error_code error;
    std::filesystem::remove_all(path_, error);
    EXPECT_FALSE(error) << "could not remove " << path_ << ": "
                        << error.message();
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The path of `name` in the directory; the file need not exist.
  std::string pathOf(const std::string& name) const {
    return (path_ / name).string();
  }
  // Creates `name` holding `contents` and returns its path.
  std::string makeFile(const std::string& name,
                       const std::string& contents) const {
    const std::string file = pathOf(name);
    writeWholeFile(file, contents);
    return file;
  }

 private:
  std::filesystem::path path_;
};

}  // namespace zeb_test

#endif  // TESTS_SUPPORT_SCRATCH_DIRECTORY_H_
