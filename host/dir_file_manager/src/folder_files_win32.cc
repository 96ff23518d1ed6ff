/*
 * Does the platform's part of listing, creating and deleting files through Win32 calls. The
 * listing reads wide names and passes on those that convert to the process's narrow text; creation
 * hands such a narrow path straight to the A variant of the call. Failures go out as codes of
 * system_category, the category that isSharingViolation tests for. The hold opens nothing here and
 * so never reports a file as held.
 */
#include "folder_files.h"

#include "zeb_host/path_text.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace zeb_host {

namespace fs = std::filesystem;

const char kSeparator = '\\';

bool listRegularFiles(const fs::path& directory, NameList& names,
                      std::error_code& error) {
  WIN32_FIND_DATAW entry;
  const std::wstring pattern = (directory / L"*").wstring();
  const HANDLE find = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &entry,
                                       FindExSearchNameMatch, nullptr,
                                       FIND_FIRST_EX_LARGE_FETCH);
  if (find == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    if (code == ERROR_FILE_NOT_FOUND) return true;  // not even "." (a root)
    error.assign(static_cast<int>(code), std::system_category());
    return false;
  }
  // A symbolic link carries the reparse point attribute, so this mask drops links along with
  // folders, from the listing alone.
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
  // Read before FindClose, which may change the last error. The loop ends at the end of the
  // listing and also on a failure midway, and only this code tells the two apart; after a failure
  // `names` keeps what was added so far.
  const DWORD code = GetLastError();
  FindClose(find);
  if (code != ERROR_NO_MORE_FILES) {
    error.assign(static_cast<int>(code), std::system_category());
    return false;
  }
  return true;
}

CreateResult createNewFile(const std::string& path, std::error_code& error) {
  const HANDLE handle = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr,
                                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    // A name already taken is an answer, not a failure, so `error` stays as the caller passed it.
    if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS) {
      return CreateResult::kExists;
    }
    error.assign(static_cast<int>(code), std::system_category());
    return CreateResult::kFailed;
  }
  CloseHandle(handle);
  return CreateResult::kCreated;
}

bool isSharingViolation(const std::error_code& error) {
  // The number alone would not do: under generic_category the same value is an errno with another
  // meaning.
  return error.category() == std::system_category() &&
         error.value() == ERROR_SHARING_VIOLATION;
}

// Windows itself refuses to delete a file a stream holds open.
DeleteHold::DeleteHold(const std::string& /*path*/) {}

DeleteHold::~DeleteHold() = default;

}  // namespace zeb_host
