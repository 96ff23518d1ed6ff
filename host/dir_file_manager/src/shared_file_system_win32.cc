/*
 * Gathers what Windows tells about the volume a folder lies on and leaves the verdict to
 * judgeWindowsVolume. It opens the folder, then asks for the file system's name, the volume's
 * drive type and, on a network drive, whether the protocol is SMB. A folder that cannot be opened
 * or a volume that cannot be found ends in untoldFileSystem with a reason; a missing name or
 * protocol does not end the check.
 */
#include <windows.h>
#include <winnetwk.h>

#include <string>

#include "file_system_probe.h"
#include "zeb_host/shared_file_system.h"

namespace zeb_host {

namespace {

std::wstring widen(const std::string& text) {
  // With length -1 the count includes the closing null: "abc" gives 4, and the resize after the
  // conversion cuts the string back to 3. A count of 0 means that the conversion failed.
  const int size =
      ::MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
  if (size <= 0) return std::wstring();
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, &wide[0], size);
  wide.resize(static_cast<std::size_t>(size - 1));
  return wide;
}

std::string narrow(const wchar_t* text) {
  const int size =
      ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return std::string();
  std::string bytes(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text, -1, &bytes[0], size, nullptr,
                        nullptr);
  bytes.resize(static_cast<std::size_t>(size - 1));
  return bytes;
}

}  // namespace

FileSystemVerdict judgeFolderFileSystem(const std::string& heldPath,
                                        std::string* error) {
  const auto unknown = [error](const std::string& why) {
    return untoldFileSystem(why, error);
  };
  const std::wstring path = widen(heldPath);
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
  // Taken at once, since the calls that follow, CloseHandle among them, may overwrite the last
  // error before it is reported.
  const DWORD volumeError = onVolume ? 0 : ::GetLastError();
  const unsigned driveType = onVolume ? ::GetDriveTypeW(volume) : 0;
  // Only a network drive is asked for its redirector's protocol.
  FILE_REMOTE_PROTOCOL_INFO protocol = {};
  // A protocol query that fails counts as not SMB, just as another protocol does.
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
  // Clears the text on success, so that a reason from an earlier call does not linger in the
  // caller's string.
  if (error != nullptr) error->clear();
  return judgeWindowsVolume(driveType, named ? narrow(systemName) : "", smb);
}

}  // namespace zeb_host
