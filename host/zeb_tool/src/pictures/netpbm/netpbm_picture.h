// PGM and PPM pictures in host files, row by row.
#ifndef HOST_ZEB_TOOL_SRC_PICTURES_NETPBM_NETPBM_PICTURE_H_
#define HOST_ZEB_TOOL_SRC_PICTURES_NETPBM_NETPBM_PICTURE_H_

#include <memory>
#include <string>

#include "pictures/common/picture_codec.h"

namespace zeb_tool {

// A binary PGM of a gray picture or PPM of an RGB one, to `path` or "-".
std::unique_ptr<PictureWriter> createNetpbmWriter(const std::string& path,
                                                  const PictureShape& shape);

// A PGM (as gray) or PPM (as RGB) from `path` or "-"; its header is read
// before this returns.
std::unique_ptr<PictureReader> openNetpbmReader(const std::string& path);

}  // namespace zeb_tool

#endif  // HOST_ZEB_TOOL_SRC_PICTURES_NETPBM_NETPBM_PICTURE_H_
