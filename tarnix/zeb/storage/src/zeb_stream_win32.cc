// Built on every platform: "win32" names the file functions it calls (the
// Win32 ones, from kernel32 or the POSIX layer on Linux), not a platform.
#include "zeb_stream_win32.h"

#include <cstdint>
#include <utility>

#include "report/fatal_report.h"

namespace kest {
namespace tarnix {
namespace zeb {

using iface::filemanageri::IManagedFile;
using iface::filemanageri::kFileModeRead;
using iface::filemanageri::kFileModeWrite;

namespace {

constexpr char kSourceFile[] = "tarnix/zeb/storage/src/zeb_stream_win32";

constexpr ReportSite kSizeOpenedFailed{
    kSourceFile, 32, "kest::tarnix::zeb::BitmapStreamWin32::sizeOpened"};
constexpr ReportSite kSizeOpenedTooLarge{
    kSourceFile, 33, "kest::tarnix::zeb::BitmapStreamWin32::sizeOpened"};
constexpr ReportSite kSizeUnopenedFailed{
    kSourceFile, 44, "kest::tarnix::zeb::BitmapStreamWin32::sizeUnopened"};
constexpr ReportSite kSizeUnopenedTooLarge{
    kSourceFile, 45, "kest::tarnix::zeb::BitmapStreamWin32::sizeUnopened"};
constexpr ReportSite kSeekFailed{kSourceFile, 57,
                                 "kest::tarnix::zeb::BitmapStreamWin32::seek"};
constexpr ReportSite kSeekIncorrect{
    kSourceFile, 58, "kest::tarnix::zeb::BitmapStreamWin32::seek"};
constexpr ReportSite kReadFailed{kSourceFile, 65,
                                 "kest::tarnix::zeb::BitmapStreamWin32::read"};
constexpr ReportSite kWriteFailed{
    kSourceFile, 72, "kest::tarnix::zeb::BitmapStreamWin32::write"};
constexpr ReportSite kCloseFailed{
    kSourceFile, 82, "kest::tarnix::zeb::BitmapStreamWin32::close"};
constexpr ReportSite kOpenFailed{kSourceFile, 112,
                                 "kest::tarnix::zeb::BitmapStreamWin32::open"};
constexpr ReportSite kNotOpened{
    kSourceFile, 125, "kest::tarnix::zeb::BitmapStreamWin32::getFileName"};

constexpr char kReadFailedMessage[] =
    "Could not read from file [size=%d] Errorcode: %d";
constexpr char kWriteFailedMessage[] =
    "Could not write to file [size=%d, written=%d] result=%d Errorcode: %d";

// The largest value an int holds, 2147483647; a file one byte longer is reported.
constexpr std::int64_t kMaxOpenedSize = 0x7FFFFFFF;

int errorCode(DWORD error) { return static_cast<int>(error); }

// The low 32 bits of a size, as the int the interface returns.
int low32(std::uint64_t size) {
  // Drops the upper half: 0x100000005 gives 5, and 0x80000000 comes out as -2147483648.
  return static_cast<int>(static_cast<std::uint32_t>(size & 0xFFFFFFFFu));
}

}  // namespace

BitmapStreamWin32::BitmapStreamWin32()
    : handle(nullptr), mode(kFileModeRead), ownsFile(false) {}

// A null `managedFile` is tolerated, because close() tests the pointer as well as ownsFile.
BitmapStreamWin32::BitmapStreamWin32(std::shared_ptr<IManagedFile> managedFile)
    : handle(nullptr),
      file(std::move(managedFile)),
      mode(kFileModeRead),
      ownsFile(true) {}

BitmapStreamWin32::~BitmapStreamWin32() = default;

void BitmapStreamWin32::open(const std::string& name, bool read, bool write) {
  // Copied before the file is opened: once the handle is open nothing may
  // fail, or the handle would be lost.
  std::string openedName(name);
  // Write wins when both flags are set, and neither flag counts as read. Set before the file is
  // opened, so that close() hands the file manager the right mode even after a failed open.
  mode = write ? kFileModeWrite : kFileModeRead;
  if (read || write) {
    const DWORD access =
        (read ? GENERIC_READ : 0u) | (write ? GENERIC_WRITE : 0u);
    // OPEN_EXISTING makes a missing file an error instead of creating it. With FILE_SHARE_READ
    // alone, the open also fails while another handle has write access to the file.
    handle = CreateFileA(
        name.c_str(), access, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_RANDOM_ACCESS, nullptr);
    // CreateFileA signals failure with this value, not with null, so after a failed open the
    // handle still counts as non-null in size() and close().
    if (handle == INVALID_HANDLE_VALUE) {
      const DWORD error = GetLastError();
      reportFatal(kOpenFailed,
                  "Could not open file [name=%s, access=%s, reason=%d]", name,
                  write ? "write" : "read", errorCode(error));
    }
  }
  // Reached after a failed open too, so isOpen() is then true and getFileName() still gives the
  // path.
  fileName = std::move(openedName);
}

int BitmapStreamWin32::size() {
  return handle != nullptr ? sizeOpened() : sizeUnopened();
}

int BitmapStreamWin32::sizeOpened() {
  // Stays 0 when the query fails, so no range report follows and 0 is
  // returned.
  LARGE_INTEGER fileSize;
  fileSize.QuadPart = 0;
  if (!GetFileSizeEx(handle, &fileSize)) {
    reportFatal(kSizeOpenedFailed, "Failed to get the stream size");
  }
  if (fileSize.QuadPart > kMaxOpenedSize) {
    reportFatal(kSizeOpenedTooLarge, "Stream too large");
  }
  return low32(static_cast<std::uint64_t>(fileSize.QuadPart));
}

int BitmapStreamWin32::sizeUnopened() {
  // Zeroed, so a failed query gives size 0 without a range report.
  WIN32_FILE_ATTRIBUTE_DATA attributes{};
  if (!GetFileAttributesExA(fileName.c_str(), GetFileExInfoStandard,
                            &attributes)) {
    reportFatal(kSizeUnopenedFailed, "GetFileAttributesEx call failed.");
  }
  // The high half is non-zero from 4294967296 bytes upwards.
  if (attributes.nFileSizeHigh != 0) {
    reportFatal(kSizeUnopenedTooLarge,
                "Unsupported file size (does not fit in a single dword).");
  }
  return low32(attributes.nFileSizeLow);
}

void BitmapStreamWin32::seek(int position) {
  const DWORD result = SetFilePointer(handle, position, nullptr, FILE_BEGIN);
  // 0xFFFFFFFF can also be the low half of a valid position, so the last error decides. A failed
  // seek to 100 makes both reports, since 0xFFFFFFFF is not 100; a seek to -1 makes only the
  // first, since -1 converts to 0xFFFFFFFF.
  if (result == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR) {
    reportFatal(kSeekFailed, "Failed to seek in file");
  }
  if (result != static_cast<DWORD>(position)) {
    reportFatal(kSeekIncorrect, "Incorrect file pointer");
  }
}

void BitmapStreamWin32::read(void* buffer, int size) {
  if (size < 0) {
    // Passed on, a negative size would become a count of up to 4 GiB into a
    // buffer that is far smaller.
    reportFatal(kReadFailed, kReadFailedMessage, size,
                errorCode(ERROR_INVALID_PARAMETER));
    // After the report, which may have changed the code on its way.
    SetLastError(ERROR_INVALID_PARAMETER);
    return;
  }
  DWORD bytesRead = 0;
  const BOOL result =
      ReadFile(handle, buffer, static_cast<DWORD>(size), &bytesRead, nullptr);
  // ReadFile succeeds at the end of the file with fewer bytes: asking for 100 with 40 left gives
  // 40, which is reported, and those 40 are already in the buffer. Size 0 passes without a report.
  if (!result || bytesRead != static_cast<DWORD>(size)) {
    // Fetched before reportFatal runs, as calls made there could replace the thread's last error.
    const DWORD error = GetLastError();
    reportFatal(kReadFailed, kReadFailedMessage, size, errorCode(error));
  }
}

void BitmapStreamWin32::write(const void* buffer, int size) {
  // Refused before the cast to DWORD, where -1 would become a count of 4294967295 bytes.
  if (size < 0) {
    const int error = errorCode(ERROR_INVALID_PARAMETER);
    reportFatal(kWriteFailed, kWriteFailedMessage, size, 0, 0, error);
    SetLastError(ERROR_INVALID_PARAMETER);
    return;
  }
  DWORD bytesWritten = 0;
  const BOOL result = WriteFile(handle, buffer, static_cast<DWORD>(size),
                                &bytesWritten, nullptr);
  if (!result || bytesWritten != static_cast<DWORD>(size)) {
    const DWORD error = GetLastError();
    reportFatal(kWriteFailed, kWriteFailedMessage, size,
                static_cast<int>(bytesWritten), static_cast<int>(result),
                errorCode(error));
  }
}

void BitmapStreamWin32::close() {
  if (handle != nullptr) {
    if (!CloseHandle(handle)) {
      reportFatal(kCloseFailed, "Could not close file");
    }
    // Cleared even when CloseHandle failed, so a second close() does not pass the same handle
    // again.
    handle = nullptr;
    fileName.clear();
  }
  // `file` is empty after the first close, so the file manager hears of
  // each stream once.
  if (ownsFile && file != nullptr) {
    // Comes after CloseHandle, so the stream has let go of its own handle by the time the file
    // manager is told.
    file->closeFile(mode);
    file.reset();
  }
}

// Goes by the name, not the handle, so a stream opened with neither flag counts as open.
bool BitmapStreamWin32::isOpen() const { return !fileName.empty(); }

std::string BitmapStreamWin32::getFileName() const {
  if (!isOpen()) {
    reportFatal(kNotOpened, "File stream not yet opened.");
  }
  return fileName;
}

}  // namespace zeb
}  // namespace tarnix
}  // namespace kest
