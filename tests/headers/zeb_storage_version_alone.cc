// Compiles only if the header brings everything it uses, and gives numbers
// the preprocessor can compare.
#include "kest/tarnix/zeb/zeb_storage_version.h"

#if ZEB_STORAGE_VERSION_MAJOR < 0 || ZEB_STORAGE_VERSION_MINOR < 0 || \
    ZEB_STORAGE_VERSION_PATCH < 0
#error "the version numbers are not numbers"
#endif
