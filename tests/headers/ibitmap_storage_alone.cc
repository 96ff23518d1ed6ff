// Compiles only if the header brings everything it uses.
#include "kest/tarnix/zeb/ibitmap_storage.h"
