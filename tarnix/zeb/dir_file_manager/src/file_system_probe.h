// What both platforms' probes of a folder's file system share: the verdict
// when the system cannot tell.
#ifndef HOST_DIR_FILE_MANAGER_SRC_FILE_SYSTEM_PROBE_H_
#define HOST_DIR_FILE_MANAGER_SRC_FILE_SYSTEM_PROBE_H_

#include <string>

#include "zeb_host/shared_file_system.h"

namespace zeb_host {

// A file system that cannot be told is taken to keep its locks on this
// machine; `error` (when given) gets `why`.
FileSystemVerdict untoldFileSystem(const std::string& why, std::string* error);

}  // namespace zeb_host

#endif  // HOST_DIR_FILE_MANAGER_SRC_FILE_SYSTEM_PROBE_H_
