// Compiles only if the header brings everything it uses.
#include "kest/iface/filemanageri/ifilemanager.h"

// The two modes are part of the contract with hosts' file managers.
static_assert(kest::iface::filemanageri::kFileModeWrite == 0,
              "writing is mode 0");
static_assert(kest::iface::filemanageri::kFileModeRead == 2,
              "reading is mode 2");
