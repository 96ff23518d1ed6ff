// A fresh, empty directory for one test, removed with everything in it when
// the object goes.
#ifndef TESTS_SUPPORT_SCRATCH_DIRECTORY_H_
#define TESTS_SUPPORT_SCRATCH_DIRECTORY_H_

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>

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
        test != nullptr ? std::string(test->test_suite_name()) + "." + test->name()
                        : std::string("none");
    const std::string stem =
        prefix + "-" + std::to_string(std::hash<std::string>()(testName)) + "-";
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    do {
      path_ = base / (stem + std::to_string(counter++));
    } while (!std::filesystem::create_directory(path_));
  }
  ~ScratchDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace zeb_test

#endif  // TESTS_SUPPORT_SCRATCH_DIRECTORY_H_
