#include "platform/c_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace zeb_tool {

void setBinary(std::FILE* /*stream*/) {}

bool isRegularFile(std::FILE* stream) {
  struct stat status;
  return fstat(fileno(stream), &status) == 0 && S_ISREG(status.st_mode);
}

bool seekStream(std::FILE* stream, std::int64_t offset, int whence) {
  return fseeko(stream, static_cast<off_t>(offset), whence) == 0;
}

std::int64_t tellStream(std::FILE* stream) {
  return static_cast<std::int64_t>(ftello(stream));
}

std::int64_t regularFileRest(std::FILE* stream) {
  struct stat status;
  if (fstat(fileno(stream), &status) != 0 || !S_ISREG(status.st_mode)) {
    return -1;
  }
  const std::int64_t position = ftello(stream);
  return position < 0 || position > status.st_size ? -1
                                                   : status.st_size - position;
}

bool isTerminal(std::FILE* stream) { return isatty(fileno(stream)) != 0; }

void standInForClosedStandardStreams() {
  // Open for the other direction: every read or write on it fails with
  // EBADF, as on the closed descriptor.
  const int standIn[] = {O_WRONLY, O_RDONLY, O_RDONLY};
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      const int opened = open("/dev/null", standIn[fd]);
      if (opened != fd && opened >= 0) {
        close(opened);  // the lowest free number was not this one after all
      }
    }
  }
}

}  // namespace zeb_tool
