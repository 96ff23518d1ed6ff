// zeb_storage_create with each allocation it makes failing in turn, through
// the heap hook of test_doubles/ (the calling thread's Nth allocation fails
// once armed). Once the callbacks are accepted the host is owed exactly one
// release of its file manager, whatever runs out: the call's status says
// memory ran out, no handle comes back, and nothing is released twice.
//
// Linux only: on Windows the program's operator new replaces the one of the
// program alone; libstdc++-6.dll and the C interface's DLL keep their own,
// so no allocation of the library would reach the hook.
#include <gtest/gtest.h>

#include <cstdint>

#include "kest/tarnix/zeb/zeb_storage_c.h"

#if !defined(_WIN32)

#include "heap_hook.h"

namespace {

thread_local long t_allocationsUntilFailure = 0;
thread_local bool t_failed = false;

class AllocationFaults : public zeb_test::HeapFaults {
 public:
  bool allow(bool /*aligned*/, bool /*nothrow*/) override {
    if (t_allocationsUntilFailure <= 0 || --t_allocationsUntilFailure != 0) {
      return true;
    }
    t_failed = true;
    return false;
  }
};

AllocationFaults g_faults;

struct Host {
  int releases = 0;
};

int32_t createFile(void*, const char*, int32_t* fileId) {
  *fileId = 1;
  return 0;
}
int32_t openFile(void*, int32_t, int32_t, zeb_path_out*) { return 1; }
int32_t closeFile(void*, int32_t, int32_t) { return 0; }
int32_t deleteFile(void*, int32_t) { return 0; }
void release(void* user) { ++static_cast<Host*>(user)->releases; }

zeb_file_manager fileManagerOf(Host& host) {
  zeb_file_manager manager = ZEB_FILE_MANAGER_INIT;
  manager.user = &host;
  manager.create_file = createFile;
  manager.open_file = openFile;
  manager.close_file = closeFile;
  manager.delete_file = deleteFile;
  manager.release = release;
  return manager;
}

TEST(CAllocationFailureTest, CreateReleasesTheFileManagerOnceWhateverRunsOut) {
  zeb_test::setHeapFaults(&g_faults);
  {
    // The thread's record and the library's first-use texts are made
    // here, so that the runs below fail only what a create makes.
    Host warm;
    const zeb_file_manager manager = fileManagerOf(warm);
    zeb_storage* storage = nullptr;
    ASSERT_EQ(zeb_storage_create(&manager, &storage), ZEB_OK);
    zeb_storage_release(storage);
    ASSERT_EQ(warm.releases, 1);
  }
  long failures = 0;
  for (long n = 1;; ++n) {
    Host host;
    const zeb_file_manager manager = fileManagerOf(host);
    zeb_storage* storage = nullptr;
    t_failed = false;
    t_allocationsUntilFailure = n;
    const zeb_status status = zeb_storage_create(&manager, &storage);
    t_allocationsUntilFailure = 0;
    if (!t_failed) {
      ASSERT_EQ(status, ZEB_OK);
      ASSERT_NE(storage, nullptr);
      EXPECT_EQ(host.releases, 0) << "released before the storage was";
      zeb_storage_release(storage);
      EXPECT_EQ(host.releases, 1);
      break;
    }
    ++failures;
    EXPECT_EQ(status, ZEB_OUT_OF_MEMORY) << "allocation " << n;
    EXPECT_EQ(storage, nullptr) << "allocation " << n;
    EXPECT_EQ(host.releases, 1) << "allocation " << n << " failed";
    ASSERT_LT(n, 10000) << "create never stopped reaching a new allocation";
  }
  zeb_test::setHeapFaults(nullptr);
  // The file manager's own holder is one of them at least.
  EXPECT_GE(failures, 1);
}

}  // namespace

#else

TEST(CAllocationFailureTest, CreateReleasesTheFileManagerOnceWhateverRunsOut) {
  GTEST_SKIP() << "Windows: the program's operator new does not replace the "
                  "one of the library's DLLs";
}

#endif
