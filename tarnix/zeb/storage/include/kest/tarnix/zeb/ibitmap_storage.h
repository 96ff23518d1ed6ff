// The bitmap storage: a registry of bitmaps and their files, created over the
// host's file manager by GetStorage.
#ifndef KEST_TARNIX_ZEB_IBITMAP_STORAGE_H_
#define KEST_TARNIX_ZEB_IBITMAP_STORAGE_H_

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "kest/iface/filemanageri/ifilemanager.h"
#include "kest/iface/ireference.h"
#include "kest/iface/zebi/bitmap_info.h"
#include "kest/tarnix/zeb/ibitmap_stream.h"
#include "kest/tarnix/zeb/zeb_storage_export.h"

namespace kest {
namespace tarnix {
namespace zeb {

// Failures are neither thrown nor returned: each is told to the diagnostics
// library as one fatal report (vam_qor_fatal, then vam_qor_log) and the
// operation goes on. Only the standard library's own failures (memory
// exhausted, a lock that cannot be taken) reach the caller, as exceptions,
// with the storage lock released.
//
// Every operation may be called from any thread. All but idFromName take the
// storage's recursive lock and hold it across their file manager calls;
// removeBitmaps releases it before its one deleteFiles call.
struct IBitmapStorage : public iface::IReference {
  // What idFromName returns for a name that is not a bitmap file name. It is
  // also a valid bitmap id, so a host that must tell the two apart checks the
  // name with bitmapRecovered, which reports a refused name.
  static constexpr int kNoBitmapId = INT_MIN;

  // Creates an independent storage with an empty registry over `fileManager`,
  // which must not be empty. The storage shares the file manager with the
  // host. Bitmap files outlive the storage: destroying it closes and deletes
  // nothing.
  ZEB_STORAGE_API static std::shared_ptr<IBitmapStorage> GetStorage(
      std::shared_ptr<iface::filemanageri::IFilemanager> fileManager);

  // Has the file manager delete the bitmap's file, then forgets the bitmap.
  virtual void removeBitmap(int bitmapId) = 0;
  // Forgets all listed bitmaps, then has the file manager delete their files
  // in one deleteFiles call, made without the storage lock (also for an
  // empty list).
  virtual void removeBitmaps(const std::vector<int>& bitmapIds) = 0;
  // A new stream on the bitmap's file, opened for the access asked. The file
  // manager is asked for the file's path only while none is stored; the path
  // is stored until closeBitmapFile. For an id that is not registered the
  // result is a stream that has no file and opened nothing (never empty), so
  // using it gives reports rather than a crash.
  virtual std::shared_ptr<IBitmapStream> openBitmap(int bitmapId, bool read,
                                                    bool write) = 0;
  // Opens the bitmap's file through the file manager in `mode` and returns
  // its path; empty for an id that is not registered.
  virtual std::string openBitmapFile(int bitmapId, int mode) = 0;
  // Closes the bitmap's file at the file manager in `mode` and forgets its
  // path. Does nothing more for an id that is not registered.
  virtual void closeBitmapFile(int bitmapId, int mode) = 0;
  // The bitmap id that a bitmap file name carries; kNoBitmapId for a name
  // that is not a bitmap file name. Takes no lock and reports nothing.
  virtual int idFromName(const std::string& fileName) const = 0;
  // The registered bitmap's type; kBitmapTypeRas for an unregistered id.
  virtual iface::zebi::BitmapType getBitmapType(int bitmapId) = 0;
  // Registers the bitmap that `info` describes under info.getBitmapId() and
  // has the file manager create its file, named after the description.
  virtual void newBitmap(const iface::zebi::BitmapInfo& info) = 0;
  // Registers a bitmap whose file exists, taking its id and description from
  // the file name alone. A name that is not a bitmap file name is reported
  // and registers nothing.
  virtual void bitmapRecovered(const std::string& fileName, int fileId) = 0;
  // Fills `info` with the description of the bitmap whose id it carries.
  // Leaves `info` unchanged for an unregistered id.
  virtual void getBitmapInfo(iface::zebi::BitmapInfo& info) = 0;
};

}  // namespace zeb
}  // namespace tarnix
}  // namespace kest

#endif  // KEST_TARNIX_ZEB_IBITMAP_STORAGE_H_
