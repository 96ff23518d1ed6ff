// Compiles only if the header brings everything it uses.
#include "kest/iface/filemanageri/ifilemanager.h"
