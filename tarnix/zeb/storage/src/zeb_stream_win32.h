// A byte stream on one bitmap file through a Win32 file handle. Built on
// every platform: on Linux the handle is the POSIX layer's.
#ifndef TARNIX_ZEB_STORAGE_SRC_ZEB_STREAM_WIN32_H_
#define TARNIX_ZEB_STORAGE_SRC_ZEB_STREAM_WIN32_H_

#include <memory>
#include <string>

#include "kest/iface/filemanageri/ifilemanager.h"
#include "kest/tarnix/zeb/ibitmap_stream.h"
#include "win32/win32_file.h"

namespace kest {
namespace tarnix {
namespace zeb {

// States: Fresh (no handle, no name), Named (opened with neither flag: a
// name, no handle), Open, Open failed (the invalid-handle value and a name),
// Closed (no handle, no name).
class BitmapStreamWin32 : public IBitmapStream {
 public:
  // A stream on a path that the storage already holds; owns no file object.
  BitmapStreamWin32();
  // A stream that gives `file` back to the file manager when it is closed.
  explicit BitmapStreamWin32(
      std::shared_ptr<iface::filemanageri::IManagedFile> file);
  // Neither closes the handle nor gives the file object back.
  ~BitmapStreamWin32() override;

  BitmapStreamWin32(const BitmapStreamWin32&) = delete;
  BitmapStreamWin32& operator=(const BitmapStreamWin32&) = delete;

  // Opens the existing file `fileName` for the access asked, admitting
  // further readers only. Called once, before the host sees the stream.
  void open(const std::string& fileName, bool read, bool write);

  int size() override;
  void seek(int position) override;
  void read(void* buffer, int size) override;
  void write(const void* buffer, int size) override;
  void close() override;
  bool isOpen() const override;
  std::string getFileName() const override;

  // The size of the open handle; sizes above 2^31 - 1 are reported.
  int sizeOpened();
  // The size of the file by name; sizes of 2^32 and above are reported.
  int sizeUnopened();

 private:
  // Tests reach the handle to make the operating system's calls fail.
  friend class BitmapStreamWin32Peer;

  HANDLE handle;
  std::string fileName;
  std::shared_ptr<iface::filemanageri::IManagedFile> file;
  int mode;
  bool ownsFile;
};

}  // namespace zeb
}  // namespace tarnix
}  // namespace kest

#endif  // TARNIX_ZEB_STORAGE_SRC_ZEB_STREAM_WIN32_H_
