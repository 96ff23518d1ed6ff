#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "file_system_probe.h"
#include "zeb_host/shared_file_system.h"

namespace zeb_host {

namespace {

struct MountEntry {
  std::string type;
  std::string superOptions;
};

// The mount of the device `device` in /proc/self/mountinfo: matched by the
// device number, which another process cannot change by renaming a path.
// Each line is "ID PARENT MAJOR:MINOR ROOT POINT OPTIONS [TAGS...] - TYPE
// SOURCE SUPEROPTIONS".
bool findMount(dev_t device, MountEntry& entry) {
  std::ifstream mounts("/proc/self/mountinfo");
  const std::string wanted =
      std::to_string(major(device)) + ":" + std::to_string(minor(device));
  std::string line;
  while (std::getline(mounts, line)) {
    std::istringstream fields(line);
    std::string id, parent, numbers;
    fields >> id >> parent >> numbers;
    if (numbers != wanted) continue;
    std::string word;
    while (fields >> word && word != "-") {
    }
    std::string source;
    if (fields >> entry.type >> source >> entry.superOptions) return true;
  }
  return false;
}

}  // namespace

FileSystemVerdict judgeFolderFileSystem(const std::string& heldPath,
                                        std::string* error) {
  const auto unknown = [error](const std::string& why) {
    return untoldFileSystem(why, error);
  };
  const int fd = ::open(heldPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return unknown(std::strerror(errno));
  struct statfs system;
  struct stat status;
  const bool known = ::fstatfs(fd, &system) == 0 && ::fstat(fd, &status) == 0;
  const int lookError = errno;
  ::close(fd);
  if (!known) return unknown(std::strerror(lookError));
  MountEntry mount;
  if (!findMount(status.st_dev, mount)) mount = {};
  if (error != nullptr) error->clear();
  return judgeLinuxFileSystem(static_cast<std::uint64_t>(system.f_type),
                              mount.type, mount.superOptions);
}

}  // namespace zeb_host
