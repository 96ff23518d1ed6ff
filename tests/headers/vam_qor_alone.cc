// Compiles only if the header brings everything it uses.
#include "vam_qor.h"
