// A Windows program that crashes, for the test of wine-run: "crash" writes
// through a null pointer; "report" prints what Wine prints for a crashed
// program and ends with status 0.
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "crash") == 0) {
    volatile int* nowhere = nullptr;
    *nowhere = 1;
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "report") == 0) {
    std::fputs(
        "wine: Unhandled page fault on write access to 0000000000000000"
        " at address 000000014000157B (thread 0178), starting"
        " debugger...\n",
        stderr);
    return 0;
  }
  std::fputs("usage: zeb_wine_crash_probe crash|report\n", stderr);
  return 2;
}
