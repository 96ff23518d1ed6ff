// What export and import share in turning a picture's failures into the
// command's.
#ifndef HOST_ZEB_TOOL_SRC_PICTURES_COMMON_PICTURE_STEPS_H_
#define HOST_ZEB_TOOL_SRC_PICTURES_COMMON_PICTURE_STEPS_H_

#include <string>

#include "base/errors.h"
#include "pictures/common/picture_codec.h"
#include "pictures/common/picture_format.h"

namespace zeb_tool {

inline PictureFormat formatOf(const std::string& path) {
  try {
    return pictureFormatOf(path);
  } catch (const PictureError& error) {
    throw CommandFailed(error.what());
  }
}

// A file name for the messages of one picture, as the command line gave it.
inline std::string pictureName(const std::string& path) {
  return "'" + path + "'";
}

// Runs `step`, turning a picture's failure into the command's.
template <typename Step>
void pictureStep(const std::string& prefix, Step step) {
  try {
    step();
  } catch (const PictureFileError& error) {
    throw CommandFailed(error.what());
  } catch (const PictureError& error) {
    throw CommandFailed(prefix + error.what());
  }
}

}  // namespace zeb_tool

#endif  // HOST_ZEB_TOOL_SRC_PICTURES_COMMON_PICTURE_STEPS_H_
