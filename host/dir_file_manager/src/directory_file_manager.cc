/*
 * Keeps a numbered list of the regular files of one directory and carries out lookups, creation
 * and deletion on it and on the disk together. open() lists the directory once and gives each file
 * an id; later only createFile adds entries and only a successful delete drops them. The list, the
 * next id and the last error of each thread share one mutex, which the public member functions
 * hold for their whole run. Failures are returned as false, null, -1 or an empty string, with the
 * reason left for lastError() on the same thread. File objects are shared with callers and carry
 * an atomic deleted flag, so they work without that mutex.
 */
#include "zeb_host/directory_file_manager.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <climits>
#include <filesystem>
#include <set>
#include <system_error>
#include <utility>

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace zeb_host {

namespace fs = std::filesystem;

using kest::iface::filemanageri::IManagedFile;
using kest::iface::filemanageri::ManagedFileEntry;

namespace {

#if defined(_WIN32)
constexpr char kSeparator = '\\';
#else
constexpr char kSeparator = '/';
#endif

std::string inQuotes(const std::string& text) { return "'" + text + "'"; }

// Gives the message and the number, as in "Permission denied (13)"; kHeldReason is written in the
// same form.
std::string systemReason(const std::error_code& error) {
  return error.message() + " (" + std::to_string(error.value()) + ")";
}

// Windows opens a device for these base names, whatever the extension.
bool isDeviceName(const std::string& name) {
  // Only the part before the first dot counts, less its trailing spaces: "nul.tar.gz" gives "NUL"
  // and "com1 .log" gives "COM1", both refused. Without a dot, find returns npos and the whole
  // name is taken.
  std::string base = name.substr(0, name.find('.'));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  for (char& c : base) {
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL"};
  for (const char* device : kDevices) {
    if (base == device) return true;
  }
  // Exactly one digit may follow, so "LPT1" is a device name and "COM10" is not.
  return base.size() == 4 &&
         (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) &&
         base[3] >= '0' && base[3] <= '9';
}

// Why a file that a bitmap stream holds is not deleted, the same text on
// every platform.
constexpr char kHeldReason[] = "Sharing violation (32)";

#if !defined(_WIN32)
// A bitmap stream holds its file as Windows does, through the POSIX layer's
// open file description locks: shared while it reads, exclusive while it
// writes. The manager deletes a file only while it holds the exclusive lock
// itself, so it never deletes one under a stream, and a stream that opens
// the file meanwhile finds it locked or gone.
class ExclusiveHold {
 public:
  explicit ExclusiveHold(const std::string& path) {
    // O_NONBLOCK keeps the open from waiting if the path has meanwhile become something like a
    // FIFO. Write access is asked for because an exclusive lock needs a writable descriptor.
    fd_ = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    const bool writable = fd_ >= 0;
    if (!writable && (errno == EACCES || errno == EPERM)) {
      // A file this process may not write can still be held by readers;
      // it can only be asked whether one does.
      fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    }
    if (fd_ < 0) return;  // Whatever stops the open stops no delete.
    // Zeroed fields make the lock start at offset 0 with length 0, which means the whole file
    // however long it grows. Open file description locks also require l_pid to be 0.
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    int result;
    do {
      // F_OFD_SETLK does not wait: it takes the lock or fails at once. F_OFD_GETLK takes nothing;
      // it overwrites l_type with the type of a conflicting lock, or with F_UNLCK when there is
      // none. That is why the two results are read differently below.
      result = ::fcntl(fd_, writable ? F_OFD_SETLK : F_OFD_GETLK, &lock);
    } while (result != 0 && errno == EINTR);
    // Only the errors that mean a conflicting lock count as held. Any other failure leaves held_
    // false, and the delete goes on.
    held_ = writable ? result != 0 && (errno == EAGAIN || errno == EACCES)
                     : result == 0 && lock.l_type != F_UNLCK;
  }
  // Closing the descriptor also releases the lock, so the object must live until the file has been
  // removed.
  ~ExclusiveHold() {
    if (fd_ >= 0) ::close(fd_);
  }
  // A copy would close the same descriptor twice.
  ExclusiveHold(const ExclusiveHold&) = delete;
  ExclusiveHold& operator=(const ExclusiveHold&) = delete;

  // Another handle holds the file.
  bool held() const { return held_; }

 private:
  int fd_ = -1;
  bool held_ = false;
};
#endif

// The system's refusal to delete a file a handle holds open.
bool isSharingViolation(const std::error_code& error) {
#if defined(_WIN32)
  // The number has this meaning only in the system category; in the generic category the same
  // value is an errno.
  return error.category() == std::system_category() &&
         error.value() == ERROR_SHARING_VIOLATION;
#else
  (void)error;
  // POSIX removes a file even while it is open, so there is no such refusal to recognise;
  // ExclusiveHold finds the streams before the removal instead.
  return false;
#endif
}

// kExists is kept apart from kFailed because createFile reports it as a name conflict, not as a
// file system error. Only kFailed fills in the error code.
enum class CreateResult { kCreated, kExists, kFailed };

// Creates an empty file only if nothing of that name exists, in one step,
// so that a file another program put there in the meantime is never taken
// over or truncated.
CreateResult createNewFile(const std::string& path, std::error_code& error) {
#if defined(_WIN32)
  const HANDLE handle = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr,
                                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS) {
      return CreateResult::kExists;
    }
    error.assign(static_cast<int>(code), std::system_category());
    return CreateResult::kFailed;
  }
  CloseHandle(handle);
#else
  // O_EXCL makes the call fail with EEXIST for anything at that path, even a link that points
  // nowhere.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                        0666);
  if (fd < 0) {
    if (errno == EEXIST) return CreateResult::kExists;
    error.assign(errno, std::generic_category());
    return CreateResult::kFailed;
  }
  ::close(fd);
#endif
  return CreateResult::kCreated;
}

}  // namespace

// One held file. It keeps its own full path, so it needs neither the
// manager nor its lock and may outlive both.
class DirectoryFileManager::File : public IManagedFile {
 public:
  File(int fileId, std::string name, std::string path)
      : fileId_(fileId), name_(std::move(name)), path_(std::move(path)) {}

  // Opens no handle: it only hands out the path once the file is known to be there. On false the
  // caller's path is left as it was.
  bool openFile(int /*mode*/, std::string& path) override {
    if (deleted_.load()) return false;
    std::error_code error;
    if (!fs::is_regular_file(fs::path(path_), error)) return false;
    path = path_;
    return true;
  }
  bool closeFile(int /*mode*/) override { return !deleted_.load(); }
  int getFileId() const override { return fileId_; }
  std::string getFileName() const override { return name_; }

  const std::string& path() const { return path_; }
  void markDeleted() { deleted_.store(true); }

 private:
  const int fileId_;
  const std::string name_;
  const std::string path_;
  // Set under the manager's mutex but read by openFile and closeFile without it, hence atomic.
  std::atomic<bool> deleted_{false};
};

// Returns null on refusal and fills in error if one was passed; on success error is reset. There
// is no manager yet to hold a last error, so the caller's object is the only place for the reason.
std::shared_ptr<DirectoryFileManager> DirectoryFileManager::open(
    const std::string& directory, FileManagerError* error) {
  const auto refuse = [error](FileManagerErrorCode code, std::string message) {
    if (error != nullptr) *error = {code, std::move(message)};
    return std::shared_ptr<DirectoryFileManager>();
  };
  if (directory.empty()) {
    return refuse(FileManagerErrorCode::kDirectoryMissing,
                  "no directory given");
  }
  std::error_code fsError;
  const fs::path absolute = fs::absolute(fs::path(directory), fsError);
  if (fsError) {
    return refuse(FileManagerErrorCode::kDirectoryUnreadable,
                  "cannot resolve directory " + inQuotes(directory) + ": " +
                      systemReason(fsError));
  }
  const fs::file_status status = fs::status(absolute, fsError);
  // Tested before fsError, because status() also sets the error code for a missing path, which
  // would then be reported as unreadable.
  if (status.type() == fs::file_type::not_found) {
    return refuse(FileManagerErrorCode::kDirectoryMissing,
                  "directory " + inQuotes(directory) + " does not exist");
  }
  if (fsError) {
    return refuse(FileManagerErrorCode::kDirectoryUnreadable,
                  "cannot read directory " + inQuotes(directory) + ": " +
                      systemReason(fsError));
  }
  if (!fs::is_directory(status)) {
    return refuse(FileManagerErrorCode::kNotADirectory,
                  inQuotes(directory) + " is not a directory");
  }

  // The whole listing first: a directory that fails half way is refused
  // rather than half adopted.
  std::vector<std::string> names;
  fs::directory_iterator entries(absolute, fsError);
  // A failed increment sets fsError and ends the iteration, so the check after the loop tells a
  // broken listing from a complete one.
  for (; !fsError && entries != fs::directory_iterator();
       entries.increment(fsError)) {
    // A separate error code, so that one entry whose type cannot be read is skipped and does not
    // refuse the whole directory.
    std::error_code typeError;
    // Links are not followed: the file deleted must be the one listed.
    if (entries->symlink_status(typeError).type() == fs::file_type::regular) {
      names.push_back(entries->path().filename().string());
    }
  }
  if (fsError) {
    return refuse(FileManagerErrorCode::kDirectoryUnreadable,
                  "cannot read directory " + inQuotes(directory) + ": " +
                      systemReason(fsError));
  }
  // The system lists entries in no fixed order; sorting makes the ids depend on the names alone,
  // so an unchanged directory gets the same ids each time it is opened.
  std::sort(names.begin(), names.end());

  fs::path normal = absolute.lexically_normal();
  // A root such as "/" has no file name either, but also no relative path, so it is kept as it is.
  if (!normal.has_filename() && normal.has_relative_path()) {
    normal = normal.parent_path();  // "dir/." and "dir/" end in a separator
  }
  std::shared_ptr<DirectoryFileManager> manager(
      new DirectoryFileManager(normal.string()));
  for (std::string& name : names) {
    const int fileId = manager->nextFileId_++;
    // The path must be built before the name is moved into the File below.
    std::string path = manager->pathOf(name);
    manager->files_.emplace(
        fileId, std::make_shared<File>(fileId, std::move(name), std::move(path)));
  }
  if (error != nullptr) *error = {};
  return manager;
}

// Applies the Windows rules on every platform, so a name accepted on one is accepted on the
// others. The reason is written only on refusal and may be null.
bool DirectoryFileManager::isPlainFileName(const std::string& name,
                                           std::string* reason) {
  const auto refuse = [reason](const char* why) {
    if (reason != nullptr) *reason = why;
    return false;
  };
  if (name.empty()) return refuse("the name is empty");
  if (name == "." || name == "..") return refuse("the name is '.' or '..'");
  for (const char c : name) {
    if (c == '/' || c == '\\') return refuse("the name has a directory part");
    if (c == ':') return refuse("the name has a drive or stream part");
    // The cast matters where char is signed: the bytes of a UTF-8 name from 0x80 up would be
    // negative there and be refused as control characters.
    if (static_cast<unsigned char>(c) < 0x20) {
      return refuse("the name has a control character");
    }
    if (c == '<' || c == '>' || c == '"' || c == '|' || c == '?' || c == '*') {
      return refuse("the name has a character Windows does not allow");
    }
  }
  // back() needs a non-empty name, which the first check ensures.
  if (name.back() == '.' || name.back() == ' ') {
    return refuse("the name ends in '.' or ' '");
  }
  if (isDeviceName(name)) return refuse("the name is a Windows device name");
  return true;
}

DirectoryFileManager::DirectoryFileManager(std::string directory)
    : directory_(std::move(directory)) {}

DirectoryFileManager::~DirectoryFileManager() = default;

// A thread with no entry gets a default error, which means its last call succeeded. Reading does
// not clear the entry.
FileManagerError DirectoryFileManager::lastError() const {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto found = errors_.find(std::this_thread::get_id());
  return found == errors_.end() ? FileManagerError() : found->second;
}

std::vector<ManagedFileEntry> DirectoryFileManager::listFiles() {
  std::lock_guard<std::mutex> lock(mutex_);
  succeed();
  std::vector<ManagedFileEntry> entries;
  entries.reserve(files_.size());
  for (const auto& held : files_) {
    entries.push_back({held.first, held.second->getFileName()});
  }
  return entries;
}

// The caller shares ownership, so the object stays valid after the file is deleted; its openFile
// and closeFile then return false.
std::shared_ptr<IManagedFile> DirectoryFileManager::getFile(int fileId) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto found = files_.find(fileId);
  if (found == files_.end()) {
    fail(FileManagerErrorCode::kNotHeld,
         "no file with id " + std::to_string(fileId));
    return nullptr;
  }
  succeed();
  return found->second;
}

int DirectoryFileManager::findFile(const std::string& fileName) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& held : files_) {
    if (held.second->getFileName() == fileName) {
      succeed();
      return held.first;
    }
  }
  fail(FileManagerErrorCode::kNotHeld, "no file named " + inQuotes(fileName));
  return -1;
}

// Checks run from the name to the list to the disk, and an id is used up only once the file
// exists, so a failed call changes nothing but the last error. The result is null and fileId -1 in
// that case.
std::shared_ptr<IManagedFile> DirectoryFileManager::createFile(
    int /*kind*/, const std::string& fileName, int& fileId) {
  fileId = -1;
  std::lock_guard<std::mutex> lock(mutex_);
  std::string reason;
  if (!isPlainFileName(fileName, &reason)) {
    fail(FileManagerErrorCode::kInvalidName,
         "cannot create " + inQuotes(fileName) + ": " + reason);
    return nullptr;
  }
  for (const auto& held : files_) {
    if (held.second->getFileName() == fileName) {
      fail(FileManagerErrorCode::kNameExists,
           "cannot create " + inQuotes(fileName) + ": already held as file id " +
               std::to_string(held.first));
      return nullptr;
    }
  }
  // INT_MAX is never handed out, since the increment after it would overflow; INT_MAX - 1 is the
  // last id createFile can give.
  if (nextFileId_ == INT_MAX) {
    fail(FileManagerErrorCode::kNoFileIdLeft,
         "cannot create " + inQuotes(fileName) + ": no file id left");
    return nullptr;
  }
  std::string path = pathOf(fileName);
  std::error_code error;
  // Asked first because Windows refuses to create over a directory with a
  // plain "access denied"; the exclusive create below still guards against
  // a file that appears in between.
  const fs::file_type existing = fs::symlink_status(fs::path(path), error).type();
  // When the status cannot be read the type is not not_found either, so error decides between a
  // file system failure and a name that is taken. Links are not followed, so a dangling one counts
  // as taken.
  if (existing != fs::file_type::not_found) {
    if (error) {
      fail(FileManagerErrorCode::kFileSystem,
           "cannot create " + inQuotes(path) + ": " + systemReason(error));
    } else {
      fail(FileManagerErrorCode::kNameExists,
           "cannot create " + inQuotes(fileName) + ": " + inQuotes(path) +
               " already exists");
    }
    return nullptr;
  }
  // The not_found answer can leave an error code behind, which must not be mistaken for one from
  // the create.
  error.clear();
  switch (createNewFile(path, error)) {
    case CreateResult::kExists:
      fail(FileManagerErrorCode::kNameExists,
           "cannot create " + inQuotes(fileName) + ": " + inQuotes(path) +
               " already exists");
      return nullptr;
    case CreateResult::kFailed:
      fail(FileManagerErrorCode::kFileSystem,
           "cannot create " + inQuotes(path) + ": " + systemReason(error));
      return nullptr;
    case CreateResult::kCreated:
      break;
  }
  const int newId = nextFileId_++;
  auto file = std::make_shared<File>(newId, fileName, std::move(path));
  files_.emplace(newId, file);
  fileId = newId;
  succeed();
  return file;
}

bool DirectoryFileManager::hasFile(int fileId) {
  std::lock_guard<std::mutex> lock(mutex_);
  succeed();
  return files_.count(fileId) != 0;
}

std::string DirectoryFileManager::getFileName(int fileId) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto found = files_.find(fileId);
  if (found == files_.end()) {
    fail(FileManagerErrorCode::kNotHeld,
         "no file with id " + std::to_string(fileId));
    return std::string();
  }
  succeed();
  return found->second->getFileName();
}

bool DirectoryFileManager::deleteFile(int fileId) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto found = files_.find(fileId);
  if (found == files_.end()) {
    fail(FileManagerErrorCode::kNotHeld,
         "cannot delete file id " + std::to_string(fileId) + ": not held");
    return false;
  }
  // removeFromDisk has already recorded the reason. The entry stays, so the delete can be tried
  // again with the same id.
  if (!removeFromDisk(*found->second)) return false;
  files_.erase(found);
  succeed();
  return true;
}

// Works in two passes: an id that is not held refuses the whole call before the disk is touched,
// while a file that cannot be removed does not stop the others. What was removed before or after a
// failure stays removed. An empty list succeeds.
bool DirectoryFileManager::deleteFiles(const std::vector<int>& fileIds) {
  std::lock_guard<std::mutex> lock(mutex_);
  // A repeated id must be dealt with once: for {3, 3, 5} the second 3 would pass the first pass,
  // but its entry would be gone in the second.
  const std::set<int> unique(fileIds.begin(), fileIds.end());
  for (const int fileId : unique) {
    if (files_.count(fileId) == 0) {
      fail(FileManagerErrorCode::kNotHeld,
           "cannot delete file id " + std::to_string(fileId) +
               ": not held; nothing was deleted");
      return false;
    }
  }
  bool allDeleted = true;
  FileManagerError firstFailure;
  for (const int fileId : unique) {
    // Cannot miss: the first pass found each id, and the mutex has been held since.
    const auto found = files_.find(fileId);
    if (removeFromDisk(*found->second)) {
      files_.erase(found);
    } else if (allDeleted) {
      allDeleted = false;
      // Copied now because a later failure overwrites this thread's entry. If 2 and 6 fail and 4
      // is removed, the caller reads the reason for 2, and 2 and 6 are still held.
      firstFailure = errors_[std::this_thread::get_id()];
    }
  }
  if (allDeleted) {
    succeed();
  } else {
    fail(firstFailure.code, firstFailure.message);
  }
  return allDeleted;
}

std::string DirectoryFileManager::pathOf(const std::string& name) const {
  // A root directory already ends in its separator.
  const char last = directory_.empty() ? kSeparator : directory_.back();
  // "/" and "a" give "/a", while "/data" and "a" give "/data/a". Windows also accepts '/', so it
  // is tested besides kSeparator.
  return last == '/' || last == kSeparator ? directory_ + name
                                           : directory_ + kSeparator + name;
}

// The caller must hold mutex_, as for succeed() and removeFromDisk(); none of them locks it.
void DirectoryFileManager::fail(FileManagerErrorCode code,
                                const std::string& message) {
  errors_[std::this_thread::get_id()] = {code, message};
}

void DirectoryFileManager::succeed() {
  // Erasing keeps the map to the threads whose last call failed.
  errors_.erase(std::this_thread::get_id());
}

// Removes the file and marks the object, but leaves the list entry to the caller, which may be
// iterating over ids. On false the reason is already recorded.
bool DirectoryFileManager::removeFromDisk(File& file) {
  const fs::path path(file.path());
  std::error_code error;
  const fs::file_type type = fs::symlink_status(path, error).type();
  // A file that something else removed counts as deleted, so its entry can be dropped. This comes
  // before the error check because a missing path may set the error code too.
  if (type == fs::file_type::not_found) {
    file.markDeleted();
    return true;
  }
  if (error) {
    fail(FileManagerErrorCode::kFileSystem,
         "cannot delete " + inQuotes(file.path()) + ": " + systemReason(error));
    return false;
  }
  if (type != fs::file_type::regular) {
    fail(FileManagerErrorCode::kFileSystem,
         "cannot delete " + inQuotes(file.path()) +
             ": it is no longer a regular file");
    return false;
  }
#if !defined(_WIN32)
  // Stays in scope until the function returns, so a lock it obtained covers the removal below.
  const ExclusiveHold hold(file.path());
  if (hold.held()) {
    fail(FileManagerErrorCode::kFileSystem,
         "cannot delete " + inQuotes(file.path()) + ": " + kHeldReason);
    return false;
  }
#endif
  // remove() returns false without an error when the file has vanished since the check; that
  // counts as success as well.
  if (!fs::remove(path, error) && error) {
    fail(FileManagerErrorCode::kFileSystem,
         "cannot delete " + inQuotes(file.path()) + ": " +
             (isSharingViolation(error) ? std::string(kHeldReason)
                                        : systemReason(error)));
    return false;
  }
  file.markDeleted();
  return true;
}

}  // namespace zeb_host
