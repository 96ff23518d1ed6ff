// Asks the library itself what it makes of names and descriptions: a scratch
// storage over a file manager that only remembers names, so nothing on disk
// is touched.
#ifndef HOST_ZEB_TOOL_SRC_NAMES_NAME_PROBE_H_
#define HOST_ZEB_TOOL_SRC_NAMES_NAME_PROBE_H_

#include <string>

#include "names/name_check.h"

namespace zeb_tool {

// The file name the storage gives a bitmap of this description (newBitmap;
// the name it hands the file manager). A type outside 0 to 7 makes the
// library report.
std::string libraryNameOf(const NameFields& fields);

// The description the storage reads from `name` (bitmapRecovered, then
// getBitmapInfo). Call it for names checkBitmapName accepts: the storage
// reports a name it refuses.
NameFields libraryReadingOf(const std::string& name);

// idFromName: the id a name carries; IBitmapStorage::kNoBitmapId for a name
// the storage refuses (which is also a valid id).
int libraryIdFromName(const std::string& name);

}  // namespace zeb_tool

#endif  // HOST_ZEB_TOOL_SRC_NAMES_NAME_PROBE_H_
