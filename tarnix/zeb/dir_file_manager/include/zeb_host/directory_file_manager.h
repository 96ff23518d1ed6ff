// A file manager for hosts of the bitmap storage that keeps every file in one
// directory, under exactly the name the storage gives it.
//
// Typical use:
//
//   zeb_host::FileManagerError error;
//   std::shared_ptr<zeb_host::DirectoryFileManager> files =
//       zeb_host::DirectoryFileManager::open("/var/lib/bitmaps", &error);
//   if (!files) { /* error.message says why */ }
//   auto storage = kest::tarnix::zeb::IBitmapStorage::GetStorage(files);
//   for (const auto& entry : files->listFiles()) {
//     storage->bitmapRecovered(entry.fileName, entry.fileId);
//   }
//
// File ids are handed out by this manager and hold for one run only: on
// opening, the regular files already in the directory are adopted with ids
// 1, 2, ... in the byte order of their names, so the same directory always
// gives the same ids; new files get the next ids. Names are what persists.
//
// The manager never throws on bad input or file system failures; each call
// answers with its documented result and lastError() tells why it failed.
// It deletes only files it created or adopted, and a refused call changes
// nothing.
//
// The directory is held open from opening on, and nothing outside it is
// ever reached: not through a link put in place of one of its files, nor
// when another process renames the directory or puts another in its place.
//
// All operations may be called from any thread at once. The file objects
// that getFile and createFile hand out may outlive the manager.
#ifndef ZEB_HOST_DIRECTORY_FILE_MANAGER_H_
#define ZEB_HOST_DIRECTORY_FILE_MANAGER_H_

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "kest/iface/filemanageri/ifilemanager.h"
#include "zeb_host/shared_file_system.h"

namespace zeb_host {

class Folder;

// Why the last call of a DirectoryFileManager failed.
enum class FileManagerErrorCode {
  kNone = 0,             // The call succeeded.
  kDirectoryMissing,     // open(): no directory given, or nothing at the path.
  kNotADirectory,        // open(): the path names something else.
  kDirectoryUnreadable,  // open(): the directory or its entries cannot be read.
  kInvalidName,          // createFile(): not a plain, portable file name.
  kNameExists,           // createFile(): the name is held or exists on disk.
  kNotHeld,              // An id or name that this manager does not hold.
  kNoFileIdLeft,         // createFile(): every positive int id is used up.
  kFileSystem,           // The operating system refused; the message says why.
  kUnreachableDirectory,  // open(): a folder name the file functions refuse.
  // createFile(), deleteFile(s)(): the directory's file system keeps locks
  // on this machine, and no one stated that only this machine uses it.
  kLocksNotShared,
};

// How open() takes the directory.
struct DirectoryOpenOptions {
  // Only this machine uses the directory: files are created and deleted
  // even on a file system whose locks do not reach other machines.
  // kSingleMachineVariable=1 in the environment states the same.
  bool singleMachine = false;
};

struct FileManagerError {
  FileManagerErrorCode code = FileManagerErrorCode::kNone;
  // One line naming the path or id and the reason; empty for kNone.
  std::string message;

  bool ok() const { return code == FileManagerErrorCode::kNone; }
};

// A held file as listFileNames() gives it.
struct HeldFileName {
  int fileId = 0;
  // Into the manager's own copy of the names: valid as long as the manager
  // is, even after the file is deleted.
  std::string_view name;
};

class DirectoryFileManager : public kest::iface::filemanageri::IFilemanager {
 public:
  // Opens `directory` (relative paths are taken from the current directory)
  // and adopts the regular files in it; subdirectories, links and other
  // entries are left alone and never listed. Returns an empty pointer when
  // the directory is missing, is not a directory or cannot be read, and then
  // fills `error` (when given) with kDirectoryMissing, kNotADirectory or
  // kDirectoryUnreadable; kUnreachableDirectory when isReachableDirectory
  // refuses it, or when `directory` is no text of the process's code page. The
  // directory is read as the system reads it, "..", "." and links resolved: its
  // files are listed, created and handed out under that one path, whatever
  // other spelling names it.
  static std::shared_ptr<DirectoryFileManager> open(
      const std::string& directory, FileManagerError* error = nullptr);
  // The same, as `options` say. The directory's file system is judged (see
  // shared_file_system.h): where its locks do not reach other machines,
  // createFile and deleteFile(s) are refused (kLocksNotShared) unless
  // options.singleMachine or the environment states that only this machine
  // uses it; files are still listed and handed out.
  static std::shared_ptr<DirectoryFileManager> open(
      const std::string& directory, const DirectoryOpenOptions& options,
      FileManagerError* error = nullptr);

  // Whether the bitmap streams can open files in `directory`, which need not
  // exist yet: resolved as open() resolves it, none of its folder names may
  // end in '.' or hold '\\', ':', '<', '>', '"', '|', '?', '*' or a control
  // character, which Windows reads as another name or refuses (on Linux the
  // streams' file functions refuse such a path rather than reach another
  // file); the process's code page must carry its path (on Windows; see
  // zeb_host/path_text.h), and the path must leave room for a file name
  // within 260 characters. When refused, `reason` (when given) says which
  // name and why.
  static bool isReachableDirectory(const std::string& directory,
                                   std::string* reason = nullptr);

  // Whether createFile would accept `name` as a file name: not empty, not
  // "." or "..", and no character or form that would make it a path or a
  // different file on Windows: no '/', '\\', ':', '<', '>', '"', '|', '?',
  // '*' or control character, no trailing '.' or ' ', and no device name
  // such as "CON" or "nul.txt". The same rule holds on every platform so
  // that a directory can move between hosts. When refused, `reason` (when
  // given) gets a short explanation.
  static bool isPlainFileName(const std::string& name,
                              std::string* reason = nullptr);

  ~DirectoryFileManager() override;

  DirectoryFileManager(const DirectoryFileManager&) = delete;
  DirectoryFileManager& operator=(const DirectoryFileManager&) = delete;

  // The directory's absolute path, as the full paths of its files begin.
  const std::string& directory() const { return directory_; }
  // A path by which this process reaches the directory the manager holds,
  // ending in a separator: the one its files' paths begin with (see
  // getFile).
  std::string heldDirectory() const;
  // What open() found of the directory's file system.
  const FileSystemVerdict& fileSystem() const { return fileSystem_; }
  // The same in one line for the user, with what it means for changes:
  // "the store is on ext4, a local disk file system".
  std::string fileSystemReport() const;

  // What went wrong in the latest call that this thread made on this
  // manager; ok() after a call that succeeded. Each thread sees its own.
  // Calls on the file objects leave it as it is.
  FileManagerError lastError() const;

  // What listFiles() gives, without a copy of each name: for a host that
  // reads a large directory once.
  std::vector<HeldFileName> listFileNames();

  // The IFilemanager operations.

  // Every file held, as (file id, name), in increasing file id order.
  std::vector<kest::iface::filemanageri::ManagedFileEntry> listFiles() override;
  // The file object of `fileId`, the same one on every call; empty (and
  // kNotHeld) for an id not held. Its openFile(mode, path) writes a path of
  // the file and returns true, or returns false and leaves `path` alone
  // when the file is gone from the disk, is no regular file (a link put in
  // its place) or was deleted through this manager. The path reaches the
  // file in the folder the manager opened, even when that folder has been
  // renamed or another put in its place since: on Linux it goes through
  // this process's open folder (/proc/self/fd/N/name), so it holds in this
  // process only, as long as the manager or one of its file objects lives.
  // Its closeFile(mode) returns whether the file is still held; `mode` is
  // not interpreted by this manager.
  std::shared_ptr<kest::iface::filemanageri::IManagedFile> getFile(
      int fileId) override;
  // The id of the file held under `fileName`, or -1 (and kNotHeld).
  int findFile(const std::string& fileName) override;
  // Creates an empty file called exactly `fileName` in the directory and
  // writes its new id into `fileId`. `kind` is not interpreted. A name that
  // isPlainFileName refuses or the process's code page cannot read
  // (kInvalidName), or that is held or already exists in the directory
  // (kNameExists), creates nothing: the result is empty and `fileId` is -1,
  // as it is on a file system failure. So does a name whose full path would
  // be over the 260 characters the streams' file functions take, on every
  // platform (kFileSystem, "the path is longer than 260 characters (206)").
  std::shared_ptr<kest::iface::filemanageri::IManagedFile> createFile(
      int kind, const std::string& fileName, int& fileId) override;
  // Whether `fileId` is held. Never an error.
  bool hasFile(int fileId) override;
  // The name of `fileId`, or empty (and kNotHeld).
  std::string getFileName(int fileId) override;
  // Deletes the file of `fileId` from the disk and forgets it; a file that
  // is already gone from the disk is just forgotten. Returns false, and
  // keeps the file held, for an id not held (kNotHeld), when the name now
  // names something other than a regular file, or when the operating system
  // refuses (kFileSystem). A file that a bitmap stream holds open is never
  // deleted, on any platform: the message then ends in
  // "Sharing violation (32)".
  bool deleteFile(int fileId) override;
  // Deletes several files as deleteFile does. An id that is not held makes
  // the whole call refused before anything is deleted (kNotHeld); a repeated
  // id counts once. When the operating system refuses some files the others
  // are still deleted, and the result is false (kFileSystem, naming the
  // first failure). True for an empty list.
  bool deleteFiles(const std::vector<int>& fileIds) override;

 private:
  class File;

  DirectoryFileManager(std::string directory, std::shared_ptr<Folder> folder);

  // The full path of `name` in the directory.
  std::string pathOf(const std::string& name) const;
  // Both run under mutex_.
  void fail(FileManagerErrorCode code, const std::string& message);
  void succeed();
  // A file held under an id: its name, and its file object once one was
  // handed out (made on demand, so that a directory of many files costs one
  // name each).
  struct Held {
    std::string_view
        name;  // into adoptedNames_ or createdNames_; empty: not held
    std::shared_ptr<File> file;
  };

  // Under mutex_: the entry of `fileId`, or nullptr when it is not held.
  Held* findHeld(int fileId);
  // Under mutex_: the file object of a held entry, the same on every call.
  const std::shared_ptr<File>& fileOf(int fileId, Held& held);
  // Under mutex_: forgets a held entry.
  void forget(Held& held);
  // Deletes one held file from the disk; under mutex_. Returns false after
  // recording why it did not.
  bool removeFromDisk(Held& held);

  const std::string directory_;
  // Open for the manager's life and its file objects': see folder_files.h.
  const std::shared_ptr<Folder> folder_;
  FileSystemVerdict fileSystem_;
  // Why files are not created or deleted; empty when they are.
  std::string changeRefusal_;
  mutable std::mutex mutex_;
  // The names of the files adopted on opening, back to back, and of those
  // created since (a deque, so that they never move).
  std::unique_ptr<const std::string> adoptedNames_;
  std::deque<std::string> createdNames_;
  // Indexed by file id - 1: ids are handed out in increasing order.
  std::vector<Held> held_;
  std::size_t heldCount_ = 0;
  int nextFileId_ = 1;
  // Only threads whose latest call failed have an entry.
  std::map<std::thread::id, FileManagerError> errors_;
};

}  // namespace zeb_host

#endif  // ZEB_HOST_DIRECTORY_FILE_MANAGER_H_
