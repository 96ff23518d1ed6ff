// The host's file manager and the file objects it hands out. The storage
// reaches bitmap files only through these interfaces; their vtable order is
// part of the contract with the host and must not change.
#ifndef KEST_IFACE_FILEMANAGERI_IFILEMANAGER_H_
#define KEST_IFACE_FILEMANAGERI_IFILEMANAGER_H_

#include <memory>
#include <string>
#include <vector>

#include "kest/iface/ireference.h"

namespace kest {
namespace iface {
namespace filemanageri {

// The modes the storage opens and closes a file with: kFileModeWrite when
// the bitmap is opened for writing, kFileModeRead otherwise. Other values,
// which a host may pass through openBitmapFile and closeBitmapFile, are the
// file manager's own.
constexpr int kFileModeWrite = 0;
constexpr int kFileModeRead = 2;

// One file that a file manager holds.
struct IManagedFile : public IReference {
  // 0: opens the file for access in `mode` (kFileModeWrite,
  // kFileModeRead, or a value of the file manager's own) and writes its
  // full path into `path`. Returns true when the file was opened.
  virtual bool openFile(int mode, std::string& path) = 0;
  // 1: closes the file again; `mode` is the one it was opened with.
  virtual bool closeFile(int mode) = 0;
  // 2: the file manager's id of this file.
  virtual int getFileId() const = 0;
  // 3: the file's name within the file manager, without a directory part.
  virtual std::string getFileName() const = 0;
};

// What a file manager knows of one of its files.
struct ManagedFileEntry {
  int fileId;
  std::string fileName;
};

struct IFilemanager : public IReference {
  // 0: every file the manager holds, so that a host can re-register them
  // after a restart.
  virtual std::vector<ManagedFileEntry> listFiles() = 0;
  // 1: the file object of `fileId`; empty when there is no such file.
  virtual std::shared_ptr<IManagedFile> getFile(int fileId) = 0;
  // 2: the id of the file called `fileName`, or -1 when there is none.
  virtual int findFile(const std::string& fileName) = 0;
  // 3: creates a file called `fileName` and writes its id into `fileId`.
  // `kind` is reserved for the host; the storage passes 0.
  virtual std::shared_ptr<IManagedFile> createFile(int kind,
                                                   const std::string& fileName,
                                                   int& fileId) = 0;
  // 4: whether `fileId` names a file of this manager.
  virtual bool hasFile(int fileId) = 0;
  // 5: the name of `fileId`; empty when there is no such file.
  virtual std::string getFileName(int fileId) = 0;
  // 6: deletes one file. Returns true when it was deleted.
  virtual bool deleteFile(int fileId) = 0;
  // 7: deletes several files. Returns true when all of them were deleted.
  virtual bool deleteFiles(const std::vector<int>& fileIds) = 0;
};

}  // namespace filemanageri
}  // namespace iface
}  // namespace kest

#endif  // KEST_IFACE_FILEMANAGERI_IFILEMANAGER_H_
