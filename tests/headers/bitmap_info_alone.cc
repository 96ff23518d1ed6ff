// Compiles only if the header brings everything it uses.
#include "kest/iface/zebi/bitmap_info.h"
