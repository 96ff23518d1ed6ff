// Bitmaps for the picture tests: random samples, written through the tool's
// one data path; and which formats this build has.
#ifndef TESTS_ZEB_TOOL_PICTURE_TEST_DATA_H_
#define TESTS_ZEB_TOOL_PICTURE_TEST_DATA_H_

#include <cstddef>
#include <random>
#include <string>
#include <vector>

#include "base/memory_bytes.h"
#include "names/name_check.h"
#include "names/name_probe.h"
#include "pictures/common/picture_codec.h"
#include "pictures/common/picture_format.h"
#include "store/bitmap_data.h"
#include "store/store.h"

namespace zeb_tool {

inline std::vector<unsigned char> randomData(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<unsigned char> data(size);
  for (unsigned char& byte : data) {
    byte = static_cast<unsigned char>(random());
  }
  return data;
}

// Fills the bitmap `fields` names, registered in `store` a moment ago,
// with `data` through the tool's one data path.
inline void fillBitmap(Store& store, const NameFields& fields,
                       const std::vector<unsigned char>& data) {
  const std::string name = libraryNameOf(fields);
  MemorySource source(data, "the data");
  writeBitmapFrom(store, StoredBitmap{0, name, fields}, source);
}

// Whether this build reads and writes the format that `path` names.
inline bool inThisBuild(const std::string& path) {
  try {
    pictureFormatOf(path);
    return true;
  } catch (const PictureError&) {
    return false;
  }
}

}  // namespace zeb_tool

#endif  // TESTS_ZEB_TOOL_PICTURE_TEST_DATA_H_
