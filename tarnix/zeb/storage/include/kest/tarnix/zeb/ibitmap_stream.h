// A byte stream on one bitmap file, handed out by IBitmapStorage::openBitmap.
#ifndef KEST_TARNIX_ZEB_IBITMAP_STREAM_H_
#define KEST_TARNIX_ZEB_IBITMAP_STREAM_H_

#include <string>

#include "kest/iface/ireference.h"

namespace kest {
namespace tarnix {
namespace zeb {

// No operation throws or returns an error: every failure is told to the
// diagnostics library as a fatal report and the operation returns. Each call
// is one synchronous operating-system call on the caller's buffer, with no
// buffering. A stream has no lock: use it from one thread at a time.
// Call close() before releasing the last reference: destroying a stream
// neither closes its file handle nor gives its file back to the file manager.
struct IBitmapStream : public iface::IReference {
  // The file's size in bytes (32-bit).
  virtual int size() = 0;
  // Moves the file position to `position` bytes from the start.
  virtual void seek(int position) = 0;
  // Reads exactly `size` bytes into `buffer`; fewer is reported as a failure.
  virtual void read(void* buffer, int size) = 0;
  // Writes exactly `size` bytes from `buffer`.
  virtual void write(const void* buffer, int size) = 0;
  // Closes the file handle and gives an owned file back to the file manager.
  virtual void close() = 0;
  // True while the stream holds a file name, also when the open failed.
  virtual bool isOpen() const = 0;
  // The path the stream was opened on; empty (and reported) when not open.
  virtual std::string getFileName() const = 0;
};

}  // namespace zeb
}  // namespace tarnix
}  // namespace kest

#endif  // KEST_TARNIX_ZEB_IBITMAP_STREAM_H_
