// What the C interface's tests share: the reports as the C caller reads them
// and as the diagnostics library received them, and a file manager of C
// callbacks over a scratch folder that fails or throws on demand.
#ifndef TESTS_C_INTERFACE_C_TEST_SUPPORT_H_
#define TESTS_C_INTERFACE_C_TEST_SUPPORT_H_

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <mutex>
#include <new>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "kest/tarnix/zeb/zeb_storage_c.h"
#include "support/scratch_directory.h"
#include "vam_qor.h"

namespace zeb_c_test {

struct SeenReport {
  std::string message;
  std::string file;
  int line = 0;
  std::string function;
  std::string component;

  bool operator==(const SeenReport& other) const {
    return message == other.message && file == other.file &&
           line == other.line && function == other.function &&
           component == other.component;
  }
};

inline std::ostream& operator<<(std::ostream& out, const SeenReport& report) {
  return out << "{\"" << report.message << "\" at " << report.file << ":"
             << report.line << " in " << report.function << " ("
             << report.component << ")}";
}

inline constexpr const char kCFile[] = "tarnix/zeb/storage_c/src/zeb_storage_c";
inline constexpr const char kStorageFile[] =
    "tarnix/zeb/storage/src/zeb_storage_win32";

// A report of the C library itself.
inline SeenReport cReport(int line, const std::string& function,
                          const std::string& message) {
  return SeenReport{message, kCFile, line, function, "ZEB"};
}

// The reports of the calling thread's latest call, as a C caller reads them.
inline std::vector<SeenReport> lastReports() {
  std::vector<SeenReport> reports;
  zeb_report report = ZEB_REPORT_INIT;
  for (std::int32_t i = 0; zeb_last_report(i, &report) == ZEB_OK; ++i) {
    reports.push_back(SeenReport{report.message, report.source_file,
                                 report.line, report.function,
                                 report.component});
    EXPECT_EQ(report.code, 11504);
  }
  return reports;
}

// Every report that reaches the diagnostics library while it lives.
class DiagnosticsWatch {
 public:
  DiagnosticsWatch() { vam_qor_add_observer(&observe, this); }
  ~DiagnosticsWatch() { vam_qor_remove_observer(&observe, this); }
  DiagnosticsWatch(const DiagnosticsWatch&) = delete;
  DiagnosticsWatch& operator=(const DiagnosticsWatch&) = delete;

  std::vector<SeenReport> take() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<SeenReport> seen;
    seen.swap(seen_);
    return seen;
  }

 private:
  static void observe(void* user, int /*code*/, const char* message,
                      const char* file, int line, const char* function,
                      const char* component) {
    auto* self = static_cast<DiagnosticsWatch*>(user);
    std::lock_guard<std::mutex> lock(self->mutex_);
    self->seen_.push_back(SeenReport{message, file, line, function, component});
  }

  std::mutex mutex_;
  std::vector<SeenReport> seen_;
};

// How a callback of FolderCallbacks answers.
enum class Answer {
  kSucceed,
  kFail,
  kThrowRuntimeError,
  kThrowBadAlloc,
  kFailWithReason,     // gives "the disk is full" as its reason
  kSucceedWithReason,  // gives a reason, then succeeds all the same
};

// A file manager of C callbacks that keeps files in a scratch folder, counts
// its calls, and answers as told.
class FolderCallbacks {
 public:
  explicit FolderCallbacks(const zeb_test::ScratchDirectory& folder)
      : folder_(folder) {}

  zeb_file_manager callbacks(bool withDeleteFiles = true) {
    zeb_file_manager manager = ZEB_FILE_MANAGER_INIT;
    manager.user = this;
    manager.create_file = &createFile;
    manager.open_file = &openFile;
    manager.close_file = &closeFile;
    manager.delete_file = &deleteFile;
    manager.release = &release;
    if (withDeleteFiles) manager.delete_files = &deleteFiles;
    return manager;
  }

  // The answer of each callback, by name ("create_file", ...).
  std::map<std::string, Answer> answers;
  std::map<std::string, int> calls;
  std::vector<std::int32_t> closedModes;
  std::vector<std::int32_t> deletedIds;
  int releases = 0;
  std::int32_t lastCreatedId = -1;

 private:
  static FolderCallbacks& self(void* user) {
    return *static_cast<FolderCallbacks*>(user);
  }
  // 0, or what the answer asks for.
  std::int32_t answer(const char* callback) {
    ++calls[callback];
    switch (answers[callback]) {
      case Answer::kSucceed:
        return 0;
      case Answer::kFail:
        return 7;
      case Answer::kThrowRuntimeError:
        throw std::runtime_error("disk on fire");
      case Answer::kThrowBadAlloc:
        throw std::bad_alloc();
      case Answer::kFailWithReason:
        zeb_set_failure_reason("the disk is full");
        return 7;
      case Answer::kSucceedWithReason:
        zeb_set_failure_reason("a reason never used");
        return 0;
    }
    return 0;
  }
  static std::int32_t createFile(void* user, const char* name,
                                 std::int32_t* fileId) {
    FolderCallbacks& me = self(user);
    const std::int32_t result = me.answer("create_file");
    if (result != 0) return result;
    std::ofstream(me.folder_.pathOf(name), std::ios::binary);
    *fileId = me.nextId_++;
    me.lastCreatedId = *fileId;
    me.names_[*fileId] = name;
    return 0;
  }
  static std::int32_t openFile(void* user, std::int32_t fileId,
                               std::int32_t /*mode*/, zeb_path_out* path) {
    FolderCallbacks& me = self(user);
    const std::int32_t result = me.answer("open_file");
    if (result != 0) return result;
    zeb_path_set(path, me.folder_.pathOf(me.names_[fileId]).c_str());
    return 0;
  }
  static std::int32_t closeFile(void* user, std::int32_t /*fileId*/,
                                std::int32_t mode) {
    FolderCallbacks& me = self(user);
    me.closedModes.push_back(mode);
    return me.answer("close_file");
  }
  static std::int32_t deleteFile(void* user, std::int32_t fileId) {
    FolderCallbacks& me = self(user);
    me.deletedIds.push_back(fileId);
    return me.answer("delete_file");
  }
  static std::int32_t deleteFiles(void* user, const std::int32_t* fileIds,
                                  std::int64_t count) {
    FolderCallbacks& me = self(user);
    me.deletedIds.insert(me.deletedIds.end(), fileIds, fileIds + count);
    return me.answer("delete_files");
  }
  static void release(void* user) { ++self(user).releases; }

  const zeb_test::ScratchDirectory& folder_;
  std::map<std::int32_t, std::string> names_;
  std::int32_t nextId_ = 1;
};

// The description of a gray bitmap of 4 by 2 pixels under `id`.
inline zeb_bitmap_info grayBitmap(std::int32_t id) {
  return zeb_bitmap_info{
      sizeof(zeb_bitmap_info), id, ZEB_BITMAP_GRAY, 4, 2, 300, 150, 0, 1, 0, 0};
}

}  // namespace zeb_c_test

#endif  // TESTS_C_INTERFACE_C_TEST_SUPPORT_H_
