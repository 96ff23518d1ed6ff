#include <windows.h>
#include <winnetwk.h>

#include <filesystem>
#include <string>

#include "file_system_probe.h"
#include "zeb_host/path_text.h"
#include "zeb_host/shared_file_system.h"

namespace zeb_host {

namespace {

// A file system's name as the process's text ("NTFS", or what a redirector
// calls itself).
std::string narrow(const wchar_t* text) {
  std::string bytes;
  return textFromPath(std::filesystem::path(text), &bytes) ? bytes : "";
}

}  // namespace

FileSystemVerdict judgeFolderFileSystem(const std::string& heldPath,
                                        std::string* error) {
  const auto unknown = [error](const std::string& why) {
    return untoldFileSystem(why, error);
  };
  // The held path is the file functions' text, in the process's code page.
  std::filesystem::path systemPath;
  if (!pathFromText(heldPath, &systemPath)) {
    return unknown("the folder's path is no text of the process's code page");
  }
  const std::wstring path = systemPath.wstring();
  // The folder itself, opened as a folder is (backup semantics), shared
  // so that it hinders no one.
  const HANDLE folder = ::CreateFileW(
      path.c_str(), FILE_READ_ATTRIBUTES,
      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (folder == INVALID_HANDLE_VALUE) {
    return unknown("the folder cannot be opened (" +
                   std::to_string(::GetLastError()) + ")");
  }
  wchar_t systemName[MAX_PATH + 1] = {};
  const bool named =
      ::GetVolumeInformationByHandleW(folder, nullptr, 0, nullptr, nullptr,
                                      nullptr, systemName, MAX_PATH + 1) != 0;
  wchar_t volume[MAX_PATH + 1] = {};
  const bool onVolume =
      ::GetVolumePathNameW(path.c_str(), volume, MAX_PATH + 1) != 0;
  const DWORD volumeError = onVolume ? 0 : ::GetLastError();
  const unsigned driveType = onVolume ? ::GetDriveTypeW(volume) : 0;
  // Only a network drive is asked for its redirector's protocol.
  FILE_REMOTE_PROTOCOL_INFO protocol = {};
  const bool smb =
      driveType == DRIVE_REMOTE &&
      ::GetFileInformationByHandleEx(folder, FileRemoteProtocolInfo, &protocol,
                                     sizeof protocol) != 0 &&
      protocol.Protocol == WNNC_NET_SMB;
  ::CloseHandle(folder);
  if (!onVolume) {
    return unknown("the folder's volume cannot be found (" +
                   std::to_string(volumeError) + ")");
  }
  if (error != nullptr) error->clear();
  return judgeWindowsVolume(driveType, named ? narrow(systemName) : "", smb);
}

}  // namespace zeb_host
