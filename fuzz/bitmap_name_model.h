// A second, independent reading of the bitmap file name rules, used to check
// the library's parser. It shares no code with the library: numbers are read
// with strtoll and range-checked by hand, the extension with sscanf's "%8s",
// the type table is written out again, and names are built by concatenation
// rather than by printf.
#ifndef FUZZ_BITMAP_NAME_MODEL_H_
#define FUZZ_BITMAP_NAME_MODEL_H_

#include <optional>
#include <string>

namespace zeb_fuzz {

// One row of the type table: the BitmapType value, the code written in the
// name and the extension behind the ".".
struct ModelType {
  int bitmapType;
  int typeCode;
  const char* extension;
};

// The row of a BitmapType value, or nullptr outside 0 to 7.
const ModelType* modelTypeOf(long long bitmapType);
// The row of a type code, or nullptr for a code that names no type.
const ModelType* modelTypeOfCode(long long typeCode);
// Whether `extension` is any extension of the table.
bool isModelExtension(const std::string& extension);

// What an accepted name says.
struct ModelName {
  int bitmapType = 0;
  int typeCode = 0;
  int pixelWidth = 0;
  int pixelHeight = 0;
  int bitmapId = 0;
  int resolutionX = 0;
  int resolutionY = 0;
  int flags = 0;
  bool sensitive = false;
};

// Reads `name` as sscanf(name, "zeb_%d_%d_%d_%d_%d_%d_%d.%8s") would, with
// numbers outside the 32-bit signed range refused, and applies the
// acceptance rules: flags 0 or 4, a type code of the table and exactly that
// code's extension. Empty for a refused name.
std::optional<ModelName> modelParse(const std::string& name);

// The canonical name of a description, as "%d" writes each number.
std::string modelName(int typeCode, int pixelWidth, int pixelHeight,
                      int bitmapId, int resolutionX, int resolutionY, int flags,
                      const std::string& extension);

}  // namespace zeb_fuzz

#endif  // FUZZ_BITMAP_NAME_MODEL_H_
