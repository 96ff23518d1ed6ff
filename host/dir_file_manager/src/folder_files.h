// What the directory file manager asks of the platform's files: one header,
// and one file of each pair, folder_files_posix.cc or folder_files_win32.cc,
// chosen by the build.
#ifndef HOST_DIR_FILE_MANAGER_SRC_FOLDER_FILES_H_
#define HOST_DIR_FILE_MANAGER_SRC_FOLDER_FILES_H_

#include <filesystem>
#include <string>
#include <system_error>

#include "name_list.h"

namespace zeb_host {

// The separator the platform writes between a folder and a file.
extern const char kSeparator;

// The names of the regular files in `directory`, from the listing alone:
// each entry carries its type, so a store of many files costs no call per
// file. Links are not followed: the file deleted must be the one listed.
bool listRegularFiles(const std::filesystem::path& directory, NameList& names,
                      std::error_code& error);

enum class CreateResult { kCreated, kExists, kFailed };

// Creates an empty file only if nothing of that name exists, in one step,
// so that a file another program put there in the meantime is never taken
// over or truncated.
CreateResult createNewFile(const std::string& path, std::error_code& error);

// The system's refusal to delete a file a handle holds open.
bool isSharingViolation(const std::error_code& error);

// Held around the deletion of a file: tells whether a bitmap stream holds
// the file, so that it is never deleted under one. Windows refuses such a
// delete itself (isSharingViolation); elsewhere the hold takes the file's
// exclusive lock for the time of the delete.
class DeleteHold {
 public:
  explicit DeleteHold(const std::string& path);
  ~DeleteHold();
  DeleteHold(const DeleteHold&) = delete;
  DeleteHold& operator=(const DeleteHold&) = delete;

  // Another handle holds the file.
  bool held() const { return held_; }

 private:
  int fd_ = -1;
  bool held_ = false;
};

}  // namespace zeb_host

#endif  // HOST_DIR_FILE_MANAGER_SRC_FOLDER_FILES_H_
