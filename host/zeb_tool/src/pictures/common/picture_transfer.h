// export and import: a bitmap's pixel data to and from a picture file. The
// picture is one more source or sink of the bitmap's data path, so that it
// moves through a buffer of fixed size (a row, when a row is longer) and a
// write into the bitmap is as safe against interruption as any other.
#ifndef HOST_ZEB_TOOL_SRC_PICTURES_COMMON_PICTURE_TRANSFER_H_
#define HOST_ZEB_TOOL_SRC_PICTURES_COMMON_PICTURE_TRANSFER_H_

#include <string>

#include "pictures/common/picture_plan.h"
#include "store/store.h"

namespace zeb_tool {

// How the bitmap is exported to `path`, in the format of its extension.
// Throws CommandFailed when it cannot be: an extension of no format, a
// format that cannot hold the bitmap's type, no pixels, or rows longer than
// the format's library holds.
PicturePlan planExport(const NameFields& fields, const std::string& path);

// Writes the picture of the bitmap as `plan` (from planExport for the same
// bitmap and path) says, and returns what was written ("16x16 PGM"). The
// bitmap's file must hold its whole pixel data (requireCompleteData). On
// failure a regular file it started is removed; throws CommandFailed or
// LibraryReported.
std::string exportPicture(Store& store, const StoredBitmap& bitmap,
                          const std::string& path, const PicturePlan& plan);
// The same, for a caller that has not planned the export yet.
std::string exportPicture(Store& store, const StoredBitmap& bitmap,
                          const std::string& path);

// Writes the picture at `path` into the bitmap and returns what was read,
// reading the picture once. A picture that fits in the data path's first
// piece (kDataBufferSize) is checked whole before the bitmap is touched; a
// failure after that leaves the bitmap incomplete and its message says so.
// `page` names a TIFF's page, from 1; 0 takes a picture of one page.
std::string importPicture(Store& store, const StoredBitmap& bitmap,
                          const std::string& path, int page = 0);

}  // namespace zeb_tool

#endif  // HOST_ZEB_TOOL_SRC_PICTURES_COMMON_PICTURE_TRANSFER_H_
