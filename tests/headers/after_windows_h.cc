// A host that includes <windows.h> first, with its macros, still compiles
// against every public header.
#include <windows.h>

#include "kest/iface/filemanageri/ifilemanager.h"
#include "kest/iface/ireference.h"
#include "kest/iface/zebi/bitmap_info.h"
#include "kest/tarnix/zeb/ibitmap_storage.h"
#include "kest/tarnix/zeb/ibitmap_stream.h"
#include "kest/tarnix/zeb/zeb_storage_version.h"
#include "vam_qor.h"

namespace {
// Uses the declarations, so a macro that rewrote one of them shows here.
[[maybe_unused]] void useTheInterfaces(
    kest::tarnix::zeb::IBitmapStorage& storage,
    kest::iface::filemanageri::IManagedFile& file) {
  std::string path;
  file.openFile(kest::iface::filemanageri::kFileModeWrite, path);
  file.closeFile(kest::iface::filemanageri::kFileModeRead);
  storage.openBitmap(1, true, false)->close();
  storage.getBitmapType(1);
}
}  // namespace
