// The tests' own main: the sharing tests run this program again as a child
// ("--open-child=<path>,<r|w|rw>") that opens a file and reports the result
// by its exit status, the same way on Linux and on Windows.
#include <gtest/gtest.h>

#include "win32_file_test_util.h"

int main(int argc, char** argv) {
  int status = 0;
  if (win32_file_test::runOpenChildIfAsked(argc, argv, &status)) return status;
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
