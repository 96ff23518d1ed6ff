#include "bitmap_name_model.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace zeb_fuzz {
namespace {

// Written out again on purpose, not taken from the library: a wrong row on
// either side then shows as a disagreement instead of being shared. A type
// added to the library's table is added here by hand.
constexpr ModelType kTypes[] = {
    {0, 1, "ras"}, {1, 3, "mll"},    {2, 4, "mkro"}, {3, 5, "gray"},
    {4, 6, "rgb"}, {5, 7, "c_cmyk"}, {6, 8, "mkro"}, {7, 9, "ycc"},
};

// One "%d" conversion: strtoll reads what "%d" reads (white space, a sign,
// decimal digits); anything outside int32 counts as a failed conversion.
bool readNumber(const char*& cursor, int& value) {
  char* end = nullptr;
  errno = 0;
  const long long read = std::strtoll(cursor, &end, 10);
  if (end == cursor || errno == ERANGE || read < INT32_MIN ||
      read > INT32_MAX) {
    return false;
  }
  value = static_cast<int>(read);
  cursor = end;
  return true;
}

bool readLiteral(const char*& cursor, char literal) {
  if (*cursor != literal) {
    return false;
  }
  ++cursor;
  return true;
}

}  // namespace

const ModelType* modelTypeOf(long long bitmapType) {
  for (const ModelType& row : kTypes) {
    if (row.bitmapType == bitmapType) return &row;
  }
  return nullptr;
}

const ModelType* modelTypeOfCode(long long typeCode) {
  for (const ModelType& row : kTypes) {
    if (row.typeCode == typeCode) return &row;
  }
  return nullptr;
}

bool isModelExtension(const std::string& extension) {
  for (const ModelType& row : kTypes) {
    if (extension == row.extension) return true;
  }
  return false;
}

std::optional<ModelName> modelParse(const std::string& name) {
  // sscanf sees the characters up to the first zero byte.
  const char* cursor = name.c_str();
  if (std::strncmp(cursor, "zeb_", 4) != 0) {
    return std::nullopt;
  }
  cursor += 4;
  ModelName read;
  int* const numbers[] = {&read.typeCode, &read.pixelWidth,  &read.pixelHeight,
                          &read.bitmapId, &read.resolutionX, &read.resolutionY,
                          &read.flags};
  bool first = true;
  for (int* number : numbers) {
    if (!first && !readLiteral(cursor, '_')) return std::nullopt;
    first = false;
    if (!readNumber(cursor, *number)) return std::nullopt;
  }
  if (!readLiteral(cursor, '.')) {
    return std::nullopt;
  }
  char extension[9] = {};
  if (std::sscanf(cursor, "%8s", extension) != 1) {
    return std::nullopt;
  }
  if (read.flags != 0 && read.flags != 4) {
    return std::nullopt;
  }
  const ModelType* row = modelTypeOfCode(read.typeCode);
  if (row == nullptr || std::string(extension) != row->extension) {
    return std::nullopt;
  }
  read.bitmapType = row->bitmapType;
  read.sensitive = read.flags == 4;
  return read;
}

std::string modelName(int typeCode, int pixelWidth, int pixelHeight,
                      int bitmapId, int resolutionX, int resolutionY, int flags,
                      const std::string& extension) {
  std::string name = "zeb_";
  for (const int number : {typeCode, pixelWidth, pixelHeight, bitmapId,
                           resolutionX, resolutionY}) {
    name += std::to_string(number) + "_";
  }
  return name + std::to_string(flags) + "." + extension;
}

}  // namespace zeb_fuzz
