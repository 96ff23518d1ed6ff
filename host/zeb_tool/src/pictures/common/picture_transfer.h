// export and import: a bitmap's pixel data to and from a picture file. The
// picture is one more source or sink of the bitmap's data path, so that it
// moves through a buffer of fixed size (a row, when a row is longer) and a
// write into the bitmap is as safe against interruption as any other.
#ifndef HOST_ZEB_TOOL_SRC_PICTURES_COMMON_PICTURE_TRANSFER_H_
#define HOST_ZEB_TOOL_SRC_PICTURES_COMMON_PICTURE_TRANSFER_H_

#include <string>

#include "store/store.h"

namespace zeb_tool {

// Throws CommandFailed when the bitmap cannot be exported to `path`: an
// extension of no format, or a format that cannot hold the bitmap's type.
void requireExportable(const NameFields& fields, const std::string& path);

// Writes the picture of the bitmap, in the format of the path's extension,
// and returns what was written ("16x16 PGM"). The bitmap's file must hold
// its whole pixel data (requireCompleteData). On failure a regular file it
// started is removed; throws CommandFailed or LibraryReported.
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
