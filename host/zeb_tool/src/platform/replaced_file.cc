/*
 * Writes a file so that its target changes only at the end. open() inspects the target and either
 * creates a temporary beside it or opens a stream directly; commit() flushes, closes and, for a
 * temporary, moves it into place. A non-empty temporary_ marks the first case, and replaces()
 * reads it. abandon() undoes whatever is pending and serves open(), failed commits and the
 * destructor alike.
 */
#include "platform/replaced_file.h"

#include <cerrno>
#include <cstring>
#include <random>

#include "platform/file_replacement.h"

namespace zeb_tool {

namespace {

// A file of a name no other has, beside `path`: a dot file, so that a
// listing leaves it out while it is written.
std::FILE* createBeside(const std::string& path, int mode,
                        std::string& temporary) {
  static const char kDigits[] = "0123456789abcdef";
  std::random_device seed;
  std::mt19937 random(seed());
  const std::string prefix = folderPrefix(path);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = prefix + ".zeb-";
    for (int i = 0; i < 12; ++i) {
      // A remainder of 0 to 15 picks one hex digit; with the prefix "out/" a name looks like
      // "out/.zeb-03fa91c27be4.part".
      name += kDigits[random() % 16];
    }
    name += ".part";
    std::FILE* const file = createExclusive(name, mode);
    if (file != nullptr) {
      temporary = name;
      return file;
    }
    // Only a name already taken is worth another try; other errors would most likely repeat, and
    // errno is left for open() to report.
    if (errno != EEXIST) {
      return nullptr;
    }
  }
  return nullptr;  // errno is EEXIST
}

}  // namespace

ReplacedFile::~ReplacedFile() { abandon(); }

bool ReplacedFile::open(const std::string& path, Seeks seeks,
                        std::string& error) {
  abandon();
  WriteTarget target;
  if (!inspectWriteTarget(path, target)) {
    error = std::strerror(errno);
    return false;
  }
  switch (target.kind) {
    case WriteTarget::Kind::kFolder:
      error = "it is a folder";
      return false;
    case WriteTarget::Kind::kStream:
      // Known before it is opened: a FIFO's open waits for its reader.
      if (seeks == Seeks::kBack) {
        error =
            "it is a FIFO or a device, which cannot take a picture written "
            "with seeks back into it, as a TIFF is; give a file, or export a "
            "PNG or a PGM/PPM there";
        return false;
      }
      // temporary_ stays empty here, so commit() only flushes and closes.
      file_ = std::fopen(path.c_str(), "wb");
      break;
    case WriteTarget::Kind::kFile:
      file_ = createBeside(target.path, target.mode, temporary_);
      break;
  }
  if (file_ == nullptr) {
    error = std::strerror(errno);
    temporary_.clear();
    return false;
  }
  target_ = target.path;
  return true;
}

bool ReplacedFile::commit(std::string& error) {
  std::FILE* const file = file_;
  // Ownership passes to this function: the fclose below ends the stream, and abandon() must not
  // close it again.
  file_ = nullptr;
  const bool failed = std::ferror(file) != 0;
  const bool synced = failed       ? false
                      : replaces() ? syncToDisk(file)
                                   : std::fflush(file) == 0;
  // Saved because fclose may change errno.
  const int flushError = errno;
  const bool closed = std::fclose(file) == 0;
  if (failed || !synced || !closed) {
    error = std::strerror(!synced ? flushError : errno);
    abandon();
    return false;
  }
  if (replaces() && !putInPlace(temporary_, target_, error)) {
    abandon();
    return false;
  }
  // The temporary's name no longer exists after the move, so the destructor must not try to remove
  // it.
  temporary_.clear();
  return true;
}

// Harmless to repeat, since both members are reset. Closing comes first because Windows refuses to
// remove a file that is still open.
void ReplacedFile::abandon() {
  if (file_ != nullptr) {
    std::fclose(file_);
    file_ = nullptr;
  }
  if (!temporary_.empty()) {
    std::remove(temporary_.c_str());
    temporary_.clear();
  }
}

}  // namespace zeb_tool
