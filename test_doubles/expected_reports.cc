/*
 * Builds the expected text and place of each report and compares recorded reports with them. The
 * public builders format a message and hand it, with a fixed line and function name, to
 * storageReport or streamReport, which add the source file and the class prefix. reportDifference
 * sets such a value against a Report from the recorder and gathers one line per differing field.
 * Texts and line numbers are literals compared exactly, so a message that changes or moves in the
 * library needs the same change here.
 */
#include "expected_reports.h"

#include <string>
#include <utility>

namespace zeb_test {
namespace {

constexpr char kStorageClass[] = "kest::tarnix::zeb::BitmapStorageWin32::";
constexpr char kStreamClass[] = "kest::tarnix::zeb::BitmapStreamWin32::";

// The function is appended to the class prefix, so "findId" becomes
// "kest::tarnix::zeb::BitmapStorageWin32::findId". A nested name such as "ItemInfo::toName" works
// the same way.
ExpectedReport storageReport(std::string message, int line,
                             const char* function) {
  return {std::move(message), kStorageSource, line,
          std::string(kStorageClass) + function};
}

ExpectedReport streamReport(std::string message, int line,
                            const char* function) {
  return {std::move(message), kStreamSource, line,
          std::string(kStreamClass) + function};
}

// File id first, bitmap id second; a blank before the comma and at the end.
std::string cannotOpenMessage(int fileId, int bitmapId) {
  return "Cannot open file with fileid:" + std::to_string(fileId) +
         " , bitmapid:" + std::to_string(bitmapId) + " ";
}

std::string unsupportedTypeMessage(int type) {
  return "Unsupported bitmap type [type=" + std::to_string(type) + "]";
}

// One of three overloads that compare picks by the field's type. The quotes keep an empty string
// visible, and escaped encodes quotes inside the text, so its end stays clear.
std::string show(const std::string& text) {
  return "\"" + escaped(text) + "\"";
}
std::string show(int value) { return std::to_string(value); }
std::string show(bool value) { return value ? "true" : "false"; }

// Both values must deduce the same T, which is why reportDifference wraps its literals in
// std::string: a bare "ZEB" next to a std::string would not compile.
template <typename T>
void compare(std::string& difference, const char* field, const T& actual,
             const T& expected) {
  if (actual == expected) return;
  difference += std::string(field) + ": got " + show(actual) + ", expected " +
                show(expected) + "\n";
}

}  // namespace

// Shares its text with openBitmapFileCannotOpen; line and function alone tell the two apart. The
// same holds for newBitmapExists and recoveredExists.
ExpectedReport openBitmapCannotOpen(int fileId, int bitmapId) {
  return storageReport(cannotOpenMessage(fileId, bitmapId), 104, "openBitmap");
}

ExpectedReport openBitmapFileCannotOpen(int fileId, int bitmapId) {
  return storageReport(cannotOpenMessage(fileId, bitmapId), 130,
                       "openBitmapFile");
}

ExpectedReport newBitmapExists(int bitmapId) {
  return storageReport(
      "Bitmap already exists [id=" + std::to_string(bitmapId) + "]", 168,
      "newBitmap");
}

ExpectedReport recoveredExists(int bitmapId) {
  return storageReport(
      "Bitmap already exists [id=" + std::to_string(bitmapId) + "]", 184,
      "bitmapRecovered");
}

ExpectedReport recoveredNotAName(const std::string& name) {
  // "%s" stops at the first zero byte.
  return storageReport(
      "Not a bitmap file name [name=" + std::string(name.c_str()) + "]", 190,
      "bitmapRecovered");
}

// Text and function equal those of unsupportedTypeExtension, so the line, 228 against 242, is the
// sole difference between the two.
ExpectedReport unsupportedTypeCode(int type) {
  return storageReport(unsupportedTypeMessage(type), 228, "ItemInfo::toName");
}

ExpectedReport unsupportedTypeExtension(int type) {
  return storageReport(unsupportedTypeMessage(type), 242, "ItemInfo::toName");
}

ExpectedReport bitmapNotFound(int bitmapId) {
  return storageReport(
      "Bitmap not found [bitmap=" + std::to_string(bitmapId) + "]", 366,
      "findId");
}

ExpectedReport sizeOpenedFailed() {
  return streamReport("Failed to get the stream size", 32, "sizeOpened");
}

ExpectedReport streamTooLarge() {
  return streamReport("Stream too large", 33, "sizeOpened");
}

ExpectedReport attributesFailed() {
  return streamReport("GetFileAttributesEx call failed.", 44, "sizeUnopened");
}

ExpectedReport unsupportedSize() {
  return streamReport("Unsupported file size (does not fit in a single dword).",
                      45, "sizeUnopened");
}

ExpectedReport seekFailed() {
  return streamReport("Failed to seek in file", 57, "seek");
}

ExpectedReport incorrectPointer() {
  return streamReport("Incorrect file pointer", 58, "seek");
}

ExpectedReport readFailed(int size, int error) {
  return streamReport("Could not read from file [size=" + std::to_string(size) +
                          "] Errorcode: " + std::to_string(error),
                      65, "read");
}

// writeFailed(10, 4, 0, 5) gives "Could not write to file [size=10, written=4] result=0 Errorcode:
// 5".
ExpectedReport writeFailed(int size, int written, int result, int error) {
  return streamReport("Could not write to file [size=" + std::to_string(size) +
                          ", written=" + std::to_string(written) +
                          "] result=" + std::to_string(result) +
                          " Errorcode: " + std::to_string(error),
                      72, "write");
}

ExpectedReport closeFailed() {
  return streamReport("Could not close file", 82, "close");
}

ExpectedReport openFailed(const std::string& path, const std::string& access,
                          int reason) {
  return streamReport("Could not open file [name=" + path + ", access=" +
                          access + ", reason=" + std::to_string(reason) + "]",
                      112, "open");
}

ExpectedReport notOpened() {
  return streamReport("File stream not yet opened.", 125, "getFileName");
}

std::string reportDifference(const Report& actual,
                             const ExpectedReport& expected) {
  std::string difference;
  compare(difference, "message", actual.message, expected.message);
  compare(difference, "file", actual.file, expected.file);
  compare(difference, "line", actual.line, expected.line);
  compare(difference, "function", actual.function, expected.function);
  compare(difference, "component", actual.component, std::string("ZEB"));
  compare(difference, "severity", actual.severity, 1);
  compare(difference, "code", actual.code, 11504);
  compare(difference, "format", actual.format, std::string("%s"));
  compare(difference, "logged", actual.logged, true);
  compare(difference, "token passed on", actual.tokenPassedOn, true);
  return difference;
}

std::string escaped(const std::string& text) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (const char c : text) {
    // A plain char may be signed: byte 0xe4 would then be negative, and shifting it would give a
    // negative index into kHex.
    const unsigned char byte = static_cast<unsigned char>(c);
    // Encoding the backslash as well keeps the result unambiguous: the four characters \x41 in the
    // text come out as \x5cx41, not as an encoded byte.
    if (byte >= 0x20 && byte < 0x7f && byte != '\\' && byte != '"') {
      out += c;
    } else {
      out += "\\x";
      // High half first, two digits in each case: a tab, byte 9, becomes \x09.
      out += kHex[byte >> 4];
      out += kHex[byte & 0xf];
    }
  }
  return out;
}

// Each message starts with its own line break and two blanks, so the result can follow a heading
// directly; no reports give an empty string. Messages go in unescaped.
std::string reportMessages(const std::vector<Report>& reports) {
  std::string all;
  for (const Report& report : reports) all += "\n  " + report.message;
  return all;
}

}  // namespace zeb_test
