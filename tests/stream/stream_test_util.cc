#include "stream/stream_test_util.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <utility>

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <winioctl.h>
#else
#include <unistd.h>
#endif

namespace stream_test {
namespace {

namespace fs = std::filesystem;

constexpr char kOpenFunction[] = "kest::tarnix::zeb::BitmapStreamWin32::open";
constexpr char kReadFunction[] = "kest::tarnix::zeb::BitmapStreamWin32::read";
constexpr char kWriteFunction[] = "kest::tarnix::zeb::BitmapStreamWin32::write";
constexpr char kSeekFunction[] = "kest::tarnix::zeb::BitmapStreamWin32::seek";
constexpr char kCloseFunction[] = "kest::tarnix::zeb::BitmapStreamWin32::close";
constexpr char kSizeOpenedFunction[] =
    "kest::tarnix::zeb::BitmapStreamWin32::sizeOpened";
constexpr char kSizeUnopenedFunction[] =
    "kest::tarnix::zeb::BitmapStreamWin32::sizeUnopened";
constexpr char kGetFileNameFunction[] =
    "kest::tarnix::zeb::BitmapStreamWin32::getFileName";

unsigned long processId() {
#if defined(_WIN32)
  return GetCurrentProcessId();
#else
  return static_cast<unsigned long>(::getpid());
#endif
}

ExpectedReport streamReport(std::string message, int line,
                            const char* function) {
  return {std::move(message), zeb_test::kStreamSource, line, function};
}

}  // namespace

ExpectedReport sizeOpenedFailed() {
  return streamReport("Failed to get the stream size", 32, kSizeOpenedFunction);
}

ExpectedReport streamTooLarge() {
  return streamReport("Stream too large", 33, kSizeOpenedFunction);
}

ExpectedReport attributesFailed() {
  return streamReport("GetFileAttributesEx call failed.", 44,
                      kSizeUnopenedFunction);
}

ExpectedReport unsupportedSize() {
  return streamReport(
      "Unsupported file size (does not fit in a single dword).", 45,
      kSizeUnopenedFunction);
}

ExpectedReport seekFailed() {
  return streamReport("Failed to seek in file", 57, kSeekFunction);
}

ExpectedReport incorrectPointer() {
  return streamReport("Incorrect file pointer", 58, kSeekFunction);
}

ExpectedReport readFailed(int size, int error) {
  return streamReport("Could not read from file [size=" + std::to_string(size) +
                          "] Errorcode: " + std::to_string(error),
                      65, kReadFunction);
}

ExpectedReport writeFailed(int size, int written, int result, int error) {
  return streamReport("Could not write to file [size=" + std::to_string(size) +
                          ", written=" + std::to_string(written) +
                          "] result=" + std::to_string(result) +
                          " Errorcode: " + std::to_string(error),
                      72, kWriteFunction);
}

ExpectedReport closeFailed() {
  return streamReport("Could not close file", 82, kCloseFunction);
}

ExpectedReport openFailed(const std::string& path, const std::string& access,
                          int reason) {
  return streamReport("Could not open file [name=" + path + ", access=" +
                          access + ", reason=" + std::to_string(reason) + "]",
                      112, kOpenFunction);
}

ExpectedReport notOpened() {
  return streamReport("File stream not yet opened.", 125,
                      kGetFileNameFunction);
}

TempDir::TempDir() {
  static int counter = 0;
  const fs::path base = fs::temp_directory_path();
  for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
    const fs::path candidate =
        base / ("zeb_stream_" + std::to_string(processId()) + "_" +
                std::to_string(counter++));
    std::error_code error;
    if (fs::create_directory(candidate, error)) path_ = candidate.string();
  }
  if (path_.empty()) ADD_FAILURE() << "no temporary folder in " << base;
}

TempDir::~TempDir() {
  if (path_.empty()) return;
  std::error_code error;
  fs::remove_all(path_, error);
  EXPECT_FALSE(error) << "could not remove " << path_ << ": "
                      << error.message();
}

std::string TempDir::path(const std::string& name) const {
  return (fs::path(path_) / name).string();
}

std::string TempDir::makeFile(const std::string& name,
                              const std::string& contents) {
  const std::string file = path(name);
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << contents;
  out.close();
  EXPECT_TRUE(out) << "could not write " << file;
  return file;
}

std::string TempDir::makeSizedFile(const std::string& name,
                                   std::uint64_t size) {
  const std::string file = path(name);
#if defined(_WIN32)
  const HANDLE handle = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr,
                                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                    nullptr);
  bool resized = handle != INVALID_HANDLE_VALUE;
  if (resized) {
    // Best effort: without it NTFS reserves the space, which costs disk
    // but no time.
    DWORD returned = 0;
    DeviceIoControl(handle, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0,
                    &returned, nullptr);
    LARGE_INTEGER end;
    end.QuadPart = static_cast<LONGLONG>(size);
    resized = SetFilePointerEx(handle, end, nullptr, FILE_BEGIN) &&
              SetEndOfFile(handle);
    resized = CloseHandle(handle) && resized;
  }
#else
  makeFile(name, "");
  const bool resized =
      ::truncate(file.c_str(), static_cast<off_t>(size)) == 0;
#endif
  EXPECT_TRUE(resized) << "could not make " << file << " of " << size
                       << " bytes";
  return file;
}

std::string TempDir::makeDirectory(const std::string& name) {
  const std::string directory = path(name);
  std::error_code error;
  EXPECT_TRUE(fs::create_directory(directory, error)) << directory;
  return directory;
}

std::string readWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in),
                     std::istreambuf_iterator<char>());
}

}  // namespace stream_test
