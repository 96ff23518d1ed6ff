// A file's whole contents, read or written in one call.
#ifndef TESTS_SUPPORT_WHOLE_FILE_H_
#define TESTS_SUPPORT_WHOLE_FILE_H_

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace zeb_test {

// The bytes of the file; empty when it cannot be read.
inline std::string readWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in),
                     std::istreambuf_iterator<char>());
}

// Makes the file hold exactly `contents`; a failed write fails the test.
// Returns whether it worked, for a test that cannot go on without the file.
inline bool writeWholeFile(const std::filesystem::path& path,
                           const std::string& contents) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
  out.close();
  EXPECT_TRUE(out) << "could not write " << path;
  return static_cast<bool>(out);
}

}  // namespace zeb_test

#endif  // TESTS_SUPPORT_WHOLE_FILE_H_
