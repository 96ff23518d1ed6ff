// What the directory file manager asks of the platform's files: one header,
// and one file of each pair, folder_files_posix.cc or folder_files_win32.cc,
// chosen by the build.
#ifndef HOST_DIR_FILE_MANAGER_SRC_FOLDER_FILES_H_
#define HOST_DIR_FILE_MANAGER_SRC_FOLDER_FILES_H_

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "name_list.h"

namespace zeb_host {

// The separator the platform writes between a folder and a file.
extern const char kSeparator;

enum class CreateResult { kCreated, kExists, kFailed };

// The manager's folder, held open from before it is listed until the
// manager and every file object it handed out are gone. Another process
// may rename the folder, put another in its place or swap any of its files
// for a link at any moment: every file is listed, made, handed out and
// deleted in the folder that was opened, and a link is never followed, so
// nothing outside it is ever reached.
//
// On Linux the folder is an open descriptor; the paths handed out reach it
// through the process's own descriptor table (/proc/self/fd), and the file
// functions of the bitmap streams do not follow a link as the last name of
// a path. On Windows the folder is a handle that does not share deletion,
// so that the folder cannot be renamed or deleted while it is held, and
// making a link takes a privilege that the members of a shared store do
// not have.
class Folder {
 public:
  // Opens the folder `path`, already resolved; nullptr with `error` set
  // when it cannot be opened.
  static std::shared_ptr<Folder> open(const std::string& path,
                                      std::error_code& error);
  ~Folder();
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;

  // The names of the regular files in the folder, from the listing alone:
  // each entry carries its type, so a store of many files costs no call per
  // file. Links are not followed: the file deleted must be the one listed.
  bool listRegularFiles(NameList& names, std::error_code& error) const;

  // What `name` is in the folder, a link not followed.
  std::filesystem::file_type typeOf(const std::string& name,
                                    std::error_code& error) const;

  // Creates an empty file only if nothing of that name exists, in one
  // step, so that a file another program put there in the meantime is
  // never taken over or truncated.
  CreateResult createNewFile(const std::string& name,
                             std::error_code& error) const;

  // Deletes the file `name`, which is no folder; a link is deleted, never
  // what it points to. False with `error` set when the system refuses;
  // true when nothing of that name is left.
  bool removeFile(const std::string& name, std::error_code& error) const;

  // The path by which this process's file functions reach `name` in the
  // held folder, whatever has happened to the folder's own path since.
  std::string reachPath(const std::string& name) const;

 private:
  struct Handle;
  explicit Folder(std::unique_ptr<Handle> handle);
  std::unique_ptr<Handle> handle_;

  friend class DeleteHold;
};

// The system's refusal to delete a file a handle holds open.
bool isSharingViolation(const std::error_code& error);

// Held around the deletion of a file: tells whether a bitmap stream holds
// the file, so that it is never deleted under one. Windows refuses such a
// delete itself (isSharingViolation); elsewhere the hold takes the file's
// exclusive lock for the time of the delete.
class DeleteHold {
 public:
  DeleteHold(const Folder& folder, const std::string& name);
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
