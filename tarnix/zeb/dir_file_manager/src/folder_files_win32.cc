/*
 * Reaches the folder's files through Win32 by full path, while the handle taken in open() keeps
 * that path naming the same folder. Listing reads wide names and keeps those that convert to the
 * process's code page; the other methods take such narrow names and put the stored path in front.
 * Failures carry Windows codes in the system category, which is how isSharingViolation()
 * recognises a delete refused because the file is open.
 */
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "folder_files.h"

#include "zeb_host/path_text.h"

namespace zeb_host {

namespace fs = std::filesystem;

const char kSeparator = '\\';

struct Folder::Handle {
  std::string path;  // ends in the separator
  // Opened without FILE_SHARE_DELETE: while it is held, nobody renames or
  // deletes the folder, so its path keeps naming it.
  HANDLE folder = INVALID_HANDLE_VALUE;
  ~Handle() {
    if (folder != INVALID_HANDLE_VALUE) CloseHandle(folder);
  }
};

Folder::Folder(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}
// Defined here, where Handle is a complete type, as unique_ptr needs to delete it.
Folder::~Folder() = default;

std::shared_ptr<Folder> Folder::open(const std::string& path,
                                     std::error_code& error) {
  auto handle = std::make_unique<Handle>();
  // CreateFileA opens a folder only with FILE_FLAG_BACKUP_SEMANTICS.
  handle->folder = CreateFileA(
      path.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE,
      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle->folder == INVALID_HANDLE_VALUE) {
    error.assign(static_cast<int>(GetLastError()), std::system_category());
    return nullptr;
  }
  // "C:\" stays as it is and "C:/store" becomes "C:/store\", so reachPath() can simply append a
  // name.
  const char last = path.empty() ? kSeparator : path.back();
  handle->path = last == '/' || last == kSeparator ? path : path + kSeparator;
  return std::shared_ptr<Folder>(new Folder(std::move(handle)));
}

bool Folder::listRegularFiles(NameList& names, std::error_code& error) const {
  WIN32_FIND_DATAW entry;
  const std::wstring pattern = (pathOfText(handle_->path) / L"*").wstring();
  const HANDLE find = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &entry,
                                       FindExSearchNameMatch, nullptr,
                                       FIND_FIRST_EX_LARGE_FETCH);
  if (find == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    if (code == ERROR_FILE_NOT_FOUND) return true;  // not even "." (a root)
    error.assign(static_cast<int>(code), std::system_category());
    return false;
  }
  // A link carries the reparse point attribute even when its target is a regular file, so it is
  // left out.
  constexpr DWORD kNotRegular = FILE_ATTRIBUTE_DIRECTORY |
                                FILE_ATTRIBUTE_REPARSE_POINT |
                                FILE_ATTRIBUTE_DEVICE;
  do {
    // A name the process's code page cannot carry is no file the streams
    // could open (and no bitmap's: the storage names its files in ASCII).
    std::string name;
    if ((entry.dwFileAttributes & kNotRegular) == 0 &&
        textFromPath(fs::path(entry.cFileName), &name)) {
      names.add(name);
    }
  } while (FindNextFileW(find, &entry));
  // The loop ends alike at the last entry and on a failure; only this code tells which, and it is
  // read before FindClose can overwrite it. After a failure `names` keeps what was added so far.
  const DWORD code = GetLastError();
  FindClose(find);
  if (code != ERROR_NO_MORE_FILES) {
    error.assign(static_cast<int>(code), std::system_category());
    return false;
  }
  return true;
}

fs::file_type Folder::typeOf(const std::string& name,
                             std::error_code& error) const {
  return fs::symlink_status(pathOfText(reachPath(name)), error).type();
}

CreateResult Folder::createNewFile(const std::string& name,
                                   std::error_code& error) const {
  // CREATE_NEW makes the test and the creation one step; an existing file gives kExists and leaves
  // `error` alone.
  const HANDLE handle =
      CreateFileA(reachPath(name).c_str(), GENERIC_WRITE, 0, nullptr,
                  CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS) {
      return CreateResult::kExists;
    }
    error.assign(static_cast<int>(code), std::system_category());
    return CreateResult::kFailed;
  }
  CloseHandle(handle);
  return CreateResult::kCreated;
}

bool Folder::removeFile(const std::string& name, std::error_code& error) const {
  // fs::remove returns false without an error when nothing was there, which counts as success
  // here.
  return fs::remove(pathOfText(reachPath(name)), error) || !error;
}

std::string Folder::reachPath(const std::string& name) const {
  return handle_->path + name;
}

bool isSharingViolation(const std::error_code& error) {
  return error.category() == std::system_category() &&
         error.value() == ERROR_SHARING_VIOLATION;
}

// Windows itself refuses to delete a file a stream holds open.
DeleteHold::DeleteHold(const Folder& /*folder*/, const std::string& /*name*/) {}

// held_ stays false here, so an open file shows up only as removeFile()'s error.
DeleteHold::~DeleteHold() = default;

}  // namespace zeb_host
