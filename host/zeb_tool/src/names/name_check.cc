#include "names/name_check.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "names/bitmap_types.h"

// Written from the file-name rules (docs/file-names.md), apart from the
// library's parser: the two are compared in the tests and by `parse`.

namespace zeb_tool {

namespace {

constexpr int kSensitiveFlag = 4;
constexpr std::size_t kExtensionMaxLength = 8;

constexpr const char* kFieldNames[] = {
    "type code",    "pixel width",  "pixel height", "bitmap id",
    "resolution X", "resolution Y", "flags"};
constexpr int kFieldCount = 7;

// White space as the C locale sees it; the storage reads names the same way
// whatever the process's locale.
bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' ||
         c == '\r';
}

std::string quoted(char c) {
  if (c == '\0') {
    return "the end of the name";
  }
  return std::string("'") + c + "'";
}

enum class ScanResult { kOk, kNoDigits, kOutOfRange };

// One number of the name, read by the file-name rules: white space before
// it is skipped, a sign is taken, then at least one decimal digit; the value
// must be a 32-bit signed int. The digits are converted by std::from_chars,
// which says when they leave that range.
ScanResult scanInt(const char*& cursor, int& value) {
  const char* start = cursor;
  while (isSpace(*start)) {
    ++start;
  }
  const bool negative = *start == '-';
  const char* digits = *start == '+' || negative ? start + 1 : start;
  const char* end = digits;
  while (*end >= '0' && *end <= '9') {
    ++end;
  }
  if (end == digits) {
    return ScanResult::kNoDigits;
  }
  // from_chars takes a minus sign, never a plus.
  const std::from_chars_result read =
      std::from_chars(negative ? start : digits, end, value);
  if (read.ec == std::errc::result_out_of_range) {
    return ScanResult::kOutOfRange;
  }
  cursor = end;
  return ScanResult::kOk;
}

NameVerdict refused(std::string reason) {
  NameVerdict verdict;
  verdict.reason = std::move(reason);
  return verdict;
}

// Why a name that does not start with "zeb_" is no bitmap file name.
NameVerdict refusedPrefix(const std::string& name) {
  const char* const text = name.c_str();
  if (name.find_first_of("/\\") != std::string::npos) {
    return refused(
        "has a directory part; a bitmap file name is a bare file name");
  }
  if (name.size() >= 4 && (text[0] == 'z' || text[0] == 'Z') &&
      (text[1] == 'e' || text[1] == 'E') &&
      (text[2] == 'b' || text[2] == 'B') && text[3] == '_') {
    return refused("the prefix must be \"zeb_\" in lower case");
  }
  return refused("does not start with \"zeb_\"");
}

// The 7 numbers after "zeb_", one '_' between each two; `cursor` ends
// after the last. Why not, or empty when they are there.
std::string readNumbers(const char*& cursor, int (&numbers)[kFieldCount]) {
  for (int i = 0; i < kFieldCount; ++i) {
    if (i > 0) {
      if (*cursor == '.' || *cursor == '\0') {
        return "has " + std::to_string(i) +
               " numbers; a bitmap file name has 7 before the \".\"";
      }
      if (*cursor != '_') {
        return std::string("expected '_' after the ") + kFieldNames[i - 1] +
               ", found " + quoted(*cursor);
      }
      ++cursor;
    }
    switch (scanInt(cursor, numbers[i])) {
      case ScanResult::kOk:
        break;
      case ScanResult::kNoDigits:
        return std::string("the ") + kFieldNames[i] + " (number " +
               std::to_string(i + 1) + ") is not a number";
      case ScanResult::kOutOfRange:
        return std::string("the ") + kFieldNames[i] + " (number " +
               std::to_string(i + 1) + ") is outside the 32-bit signed range";
    }
  }
  if (*cursor == '_') {
    return "has more than 7 numbers before the \".\"";
  }
  return std::string();
}

// The '.' after the numbers, then white space and at most 8 characters up
// to white space, the rest ignored; `cursor` ends after them. Why not, or
// empty when there is an extension.
std::string readExtension(const char*& cursor, std::string& extension) {
  if (*cursor != '.') {
    return "expected '.' after the flags, found " + quoted(*cursor);
  }
  ++cursor;
  while (isSpace(*cursor)) {
    ++cursor;
  }
  while (extension.size() < kExtensionMaxLength && *cursor != '\0' &&
         !isSpace(*cursor)) {
    extension += *cursor++;
  }
  if (extension.empty()) {
    return "nothing follows the \".\": the extension is missing";
  }
  return std::string();
}

// The numbers and the extension read, checked against the flags and the
// type table; `rest` is what follows the extension's 8 characters.
NameVerdict verdictOf(const int (&numbers)[kFieldCount],
                      const std::string& extension, const char* rest) {
  const int typeCode = numbers[0];
  const int flags = numbers[6];
  if ((flags & ~kSensitiveFlag) != 0) {
    return refused("the flags are " + std::to_string(flags) +
                   "; only 0 and 4 (sensitive) are allowed");
  }
  const BitmapTypeRow* row = bitmapTypeRowOfCode(typeCode);
  if (row == nullptr) {
    return refused("type code " + std::to_string(typeCode) +
                   " is not in the type table (" + typeCodesText() + ")");
  }
  if (extension != row->extension) {
    const bool longer = extension.size() == kExtensionMaxLength &&
                        *rest != '\0' && !isSpace(*rest);
    return refused("the extension \"" + extension + (longer ? "..." : "") +
                   "\" is not \"" + row->extension +
                   "\", the extension of type code " +
                   std::to_string(typeCode));
  }
  NameVerdict verdict;
  verdict.accepted = true;
  verdict.fields.type = row->type;
  verdict.fields.pixelWidth = numbers[1];
  verdict.fields.pixelHeight = numbers[2];
  verdict.fields.bitmapId = numbers[3];
  verdict.fields.resolutionX = numbers[4];
  verdict.fields.resolutionY = numbers[5];
  verdict.fields.sensitive = flags == kSensitiveFlag;
  return verdict;
}

}  // namespace

NameVerdict checkBitmapName(const std::string& name) {
  // The storage reads up to the first zero byte, as C strings end.
  const char* const text = name.c_str();
  if (std::strncmp(text, "zeb_", 4) != 0) {
    return refusedPrefix(name);
  }
  const char* cursor = text + 4;
  int numbers[kFieldCount] = {};
  std::string reason = readNumbers(cursor, numbers);
  if (!reason.empty()) {
    return refused(reason);
  }
  std::string extension;
  reason = readExtension(cursor, extension);
  if (!reason.empty()) {
    return refused(reason);
  }
  return verdictOf(numbers, extension, cursor);
}

std::string formatBitmapName(const NameFields& fields) {
  const BitmapTypeRow* row = bitmapTypeRow(static_cast<int>(fields.type));
  if (row == nullptr) {
    return std::string();
  }
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, "zeb_%d_%d_%d_%d_%d_%d_%d.%s",
                row->typeCode, fields.pixelWidth, fields.pixelHeight,
                fields.bitmapId, fields.resolutionX, fields.resolutionY,
                fields.sensitive ? kSensitiveFlag : 0, row->extension);
  return buffer;
}

kest::iface::zebi::BitmapInfo toBitmapInfo(const NameFields& fields) {
  kest::iface::zebi::BitmapInfo info;
  info.setBitmapId(fields.bitmapId);
  info.setType(fields.type);
  info.setPixelWidth(fields.pixelWidth);
  info.setPixelHeight(fields.pixelHeight);
  info.setResolutionX(fields.resolutionX);
  info.setResolutionY(fields.resolutionY);
  info.setSensitive(fields.sensitive);
  return info;
}

NameFields fromBitmapInfo(int bitmapId,
                          const kest::iface::zebi::BitmapInfo& info) {
  NameFields fields;
  fields.bitmapId = bitmapId;
  fields.type = info.getType();
  fields.pixelWidth = info.getPixelWidth();
  fields.pixelHeight = info.getPixelHeight();
  fields.resolutionX = info.getResolutionX();
  fields.resolutionY = info.getResolutionY();
  fields.sensitive = info.getSensitive();
  return fields;
}

}  // namespace zeb_tool
