#include "platform/c_stream.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

namespace zeb_tool {

void setBinary(std::FILE* stream) {
  // Text mode would turn each 0x0A into 0x0D 0x0A and stop reading at 0x1A.
  _setmode(_fileno(stream), _O_BINARY);
}

bool isRegularFile(std::FILE* stream) {
  struct _stat64 status;
  return _fstat64(_fileno(stream), &status) == 0 &&
         (status.st_mode & _S_IFREG) != 0;
}

bool seekStream(std::FILE* stream, std::int64_t offset, int whence) {
  return _fseeki64(stream, offset, whence) == 0;
}

std::int64_t tellStream(std::FILE* stream) { return _ftelli64(stream); }

std::int64_t regularFileRest(std::FILE* stream) {
  struct _stat64 status;
  if (_fstat64(_fileno(stream), &status) != 0 ||
      (status.st_mode & _S_IFREG) == 0) {
    return -1;
  }
  const std::int64_t position = _ftelli64(stream);
  return position < 0 || position > status.st_size ? -1
                                                   : status.st_size - position;
}

bool isTerminal(std::FILE* stream) { return _isatty(_fileno(stream)) != 0; }

// The C library of Windows gives a closed standard stream no number that a
// file opened later could take.
void standInForClosedStandardStreams() {}

}  // namespace zeb_tool
