/*
 * Keeps a table of a directory's regular files under small integer ids and creates, hands out and
 * deletes them through one folder held open. open() checks and resolves the path, lists and sorts
 * the names and fills held_; from then on held_[id - 1] is the entry of an id, and an empty name
 * marks a forgotten one, so entries are never erased and ids never reused. Public operations on
 * the table take mutex_ once, and the private helpers that touch it count on it being held. They
 * record their outcome through fail() or succeed() for the calling thread alone. File objects
 * share the folder and answer without the mutex, learning of a deletion through an atomic flag.
 */
#include "zeb_host/directory_file_manager.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <set>
#include <string_view>
#include <system_error>
#include <utility>

#include "folder_files.h"
#include "name_list.h"
#include "zeb_host/path_text.h"

namespace zeb_host {

namespace fs = std::filesystem;

using kest::iface::filemanageri::IManagedFile;
using kest::iface::filemanageri::ManagedFileEntry;

namespace {

std::string inQuotes(const std::string& text) { return "'" + text + "'"; }

// The number in brackets is the raw error value, the same form as the fixed "(32)" and "(206)"
// texts below, so a host can read every message alike.
std::string systemReason(const std::error_code& error) {
  return error.message() + " (" + std::to_string(error.value()) + ")";
}

// Windows opens a device for these base names, whatever the extension.
bool isDeviceName(const std::string& name) {
  // Only what precedes the first dot counts, less trailing spaces: "nul.txt" gives "nul", and
  // "com1 .log" gives "com1 " and then "com1". A name without a dot is taken whole, since find
  // then returns npos.
  std::string base = name.substr(0, name.find('.'));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  for (char& c : base) {
    // toupper is undefined for negative values, which a plain char above 0x7F can be, hence the
    // cast to unsigned char first.
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL"};
  for (const char* device : kDevices) {
    if (base == device) return true;
  }
  // Exactly three letters and one digit: "LPT1" and "COM0" match, "COM10" has five characters and
  // does not.
  return base.size() == 4 &&
         (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) &&
         base[3] >= '0' && base[3] <= '9';
}

// Why the file functions of the bitmap streams would not take a path through
// the folder `name` ("" when they would): Windows drops a trailing dot,
// separates at '\\' and reads ':' as a stream or drive.
std::string unreachableFolderReason(const std::string& name) {
  for (const char c : name) {
    // Without the cast, bytes of 0x80 and up would be negative where char is signed, and every
    // non-ASCII UTF-8 name would pass for one with a control character.
    if (static_cast<unsigned char>(c) < 0x20 ||
        std::string_view("\\:<>\"|?*").find(c) != std::string_view::npos) {
      return "the folder name " + inQuotes(name) +
             " has a character Windows reads otherwise or does not allow";
    }
  }
  // "." and ".." end in a dot too but are path steps rather than names, so they pass; "data." is
  // refused.
  if (!name.empty() && name.back() == '.' && name != "." && name != "..") {
    return "the folder name " + inQuotes(name) +
           " ends in '.', which Windows drops";
  }
  return "";
}

// Why the file functions could not reach a file in the resolved folder
// `path` ("" when they could), with the folder's text for them in `text`:
// a folder name that unreachableFolderReason refuses, a name the process's
// code page cannot carry, or a path that leaves no room for a file name
// within MAX_PATH.
std::string unreachablePathReason(const fs::path& path, std::string* text) {
  // On success this also fills the caller's `text`, which open() goes on to use as the directory's
  // path.
  if (!textFromPath(path, text)) {
    return "the process's code page (" + std::to_string(pathTextCodePage()) +
           ") cannot carry a character of its path; a Windows host must run "
           "with the UTF-8 code page or name its folders in its own";
  }
  // relative_path() leaves out the root, so the ':' of a Windows drive is not tested as if it
  // stood in a folder name.
  for (const fs::path& part : path.relative_path()) {
    std::string name;
    // The result needs no check: the whole path has just been converted, so each of its parts
    // converts as well.
    textFromPath(part, &name);
    const std::string reason = unreachableFolderReason(name);
    if (!reason.empty()) return reason;
  }
  // A separator and a one-character name at least.
  const std::size_t length = pathTextLength(*text);
  // With the limit of 260, a folder path of 258 characters still passes, as a separator and one
  // letter make exactly 260; 259 is refused. Longer file names are measured again in createFile().
  if (length + 2 > kMaxPathText) {
    return "its path is " + std::to_string(length) +
           " characters long, and the file functions take no path over " +
           std::to_string(kMaxPathText) + " (206)";
  }
  return "";
}

// Why a file that a bitmap stream holds is not deleted, the same text on
// every platform.
constexpr char kHeldReason[] = "Sharing violation (32)";

}  // namespace

// One held file. It keeps the held folder and its own name, so it needs
// neither the manager nor its lock and may outlive both.
class DirectoryFileManager::File : public IManagedFile {
 public:
  File(int fileId, std::string name, std::shared_ptr<const Folder> folder)
      : fileId_(fileId), name_(std::move(name)), folder_(std::move(folder)) {}

  // `path` is written only after both tests have passed, so a caller's string is unchanged on
  // false. The error value is not reported: whatever the reason, a type other than regular ends in
  // false.
  bool openFile(int /*mode*/, std::string& path) override {
    if (deleted_.load()) return false;
    // A link in its place is not the file: the streams would not open it.
    std::error_code error;
    if (folder_->typeOf(name_, error) != fs::file_type::regular) return false;
    path = folder_->reachPath(name_);
    return true;
  }
  bool closeFile(int /*mode*/) override { return !deleted_.load(); }
  int getFileId() const override { return fileId_; }
  std::string getFileName() const override { return name_; }

  // Called by forget() under the manager's mutex, while other threads may be inside openFile() or
  // closeFile() without it.
  void markDeleted() { deleted_.store(true); }

 private:
  const int fileId_;
  const std::string name_;
  const std::shared_ptr<const Folder> folder_;
  // Goes from false to true once and never back. It is atomic because it is the one member that
  // changes after construction and no lock guards it here.
  std::atomic<bool> deleted_{false};
};

std::shared_ptr<DirectoryFileManager> DirectoryFileManager::open(
    const std::string& directory, FileManagerError* error) {
  return open(directory, DirectoryOpenOptions(), error);
}

std::shared_ptr<DirectoryFileManager> DirectoryFileManager::open(
    const std::string& directory, const DirectoryOpenOptions& options,
    FileManagerError* error) {
  // Each early return below goes through this, so a null `error` is tolerated everywhere and the
  // result is an empty pointer in each case.
  const auto refuse = [error](FileManagerErrorCode code, std::string message) {
    if (error != nullptr) *error = {code, std::move(message)};
    return std::shared_ptr<DirectoryFileManager>();
  };
  if (directory.empty()) {
    return refuse(FileManagerErrorCode::kDirectoryMissing,
                  "no directory given");
  }
  fs::path given;
  if (!pathFromText(directory, &given)) {
    return refuse(FileManagerErrorCode::kUnreachableDirectory,
                  "directory " + inQuotes(directory) +
                      " cannot hold bitmaps: its path is no text of the "
                      "process's code page (" +
                      std::to_string(pathTextCodePage()) + ")");
  }
  std::error_code fsError;
  const fs::path absolute = fs::absolute(given, fsError);
  if (fsError) {
    return refuse(FileManagerErrorCode::kDirectoryUnreadable,
                  "cannot resolve directory " + inQuotes(directory) + ": " +
                      systemReason(fsError));
  }
  const fs::file_status status = fs::status(absolute, fsError);
  // Tested before fsError, because status() may set the error code for a missing path too; the
  // other order would report a missing directory as an unreadable one.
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
  // One reading of the path for the listing, the files and the streams:
  // the system's, which a host's own calls with the same text get too.
  const fs::path resolved = fs::canonical(absolute, fsError);
  if (fsError) {
    return refuse(FileManagerErrorCode::kDirectoryUnreadable,
                  "cannot resolve directory " + inQuotes(directory) + ": " +
                      systemReason(fsError));
  }
  std::string resolvedText;
  const std::string unreachable =
      unreachablePathReason(resolved, &resolvedText);
  if (!unreachable.empty()) {
    return refuse(FileManagerErrorCode::kUnreachableDirectory,
                  "directory " + inQuotes(directory) +
                      " cannot hold bitmaps: " + unreachable);
  }

  // Held from here on: what is listed, made, handed out and deleted is in
  // this folder, whatever becomes of its path.
  std::shared_ptr<Folder> folder = Folder::open(resolvedText, fsError);
  if (folder == nullptr) {
    return refuse(FileManagerErrorCode::kDirectoryUnreadable,
                  "cannot read directory " + inQuotes(directory) + ": " +
                      systemReason(fsError));
  }
  // The whole listing first: a directory that fails half way is refused
  // rather than half adopted.
  NameList listed;
  if (!folder->listRegularFiles(listed, fsError)) {
    return refuse(FileManagerErrorCode::kDirectoryUnreadable,
                  "cannot read directory " + inQuotes(directory) + ": " +
                      systemReason(fsError));
  }
  // The order decides the ids: sorted names "a", "b", "c" become ids 1, 2, 3. Sorting has to come
  // before the views are taken below.
  listed.sort();

  // The constructor is private, so make_shared cannot call it. resolvedText and folder are moved
  // from here; later steps must go through the manager.
  std::shared_ptr<DirectoryFileManager> manager(
      new DirectoryFileManager(std::move(resolvedText), std::move(folder)));
  // The manager takes over the name bytes before any view is made, so the views in held_ point
  // into a string that lives as long as the manager and does not move.
  manager->adoptedNames_ = listed.takeBytes();
  manager->held_.reserve(listed.size());
  for (std::size_t index = 0; index < listed.size(); ++index) {
    // The file object stays empty here; fileOf() makes it when the file is first asked for.
    manager->held_.push_back(
        {listed.at(*manager->adoptedNames_, index), nullptr});
  }
  manager->heldCount_ = manager->held_.size();
  // Keeps the rule that the next id is held_.size() + 1: after adopting 3 files the next one
  // created gets id 4 and lands at index 3.
  manager->nextFileId_ = static_cast<int>(manager->held_.size()) + 1;
  // The held folder's own file system, whatever its path names now.
  manager->fileSystem_ = judgeFolderFileSystem(manager->heldDirectory());
  // Either statement is enough. Without one, a non-empty changeRefusal_ is what createFile(),
  // deleteFile() and deleteFiles() test; it is set before the manager is shared and does not
  // change afterwards.
  if (!options.singleMachine && !singleMachineStated()) {
    const std::string refusal = changeRefusal(manager->fileSystem_);
    if (!refusal.empty()) {
      manager->changeRefusal_ = refusal + " (" + kSingleMachineVariable +
                                "=1 states that only this machine uses it)";
    }
  }
  // Success clears an error object that the caller may have used for an earlier call.
  if (error != nullptr) *error = {};
  return manager;
}

bool DirectoryFileManager::isReachableDirectory(const std::string& directory,
                                                std::string* reason) {
  // What cannot be read or resolved is for open() to refuse, with its own
  // reason.
  std::string unreachable;
  fs::path given;
  if (pathFromText(directory, &given)) {
    std::error_code fsError;
    const fs::path absolute = fs::absolute(given, fsError);
    fs::path resolved;
    // weakly_canonical() resolves the part that exists and normalizes the rest, which lets a host
    // ask about a directory before making it.
    if (!fsError) resolved = fs::weakly_canonical(absolute, fsError);
    std::string text;
    if (!fsError) unreachable = unreachablePathReason(resolved, &text);
  }
  // Written on success too, as an empty string; isPlainFileName() by contrast leaves `reason`
  // alone when it accepts the name.
  if (reason != nullptr) *reason = unreachable;
  return unreachable.empty();
}

bool DirectoryFileManager::isPlainFileName(const std::string& name,
                                           std::string* reason) {
  const auto refuse = [reason](const char* why) {
    if (reason != nullptr) *reason = why;
    return false;
  };
  // Comes first because back() further down needs a non-empty name. It also keeps empty names out
  // of held_, where they mean a forgotten file.
  if (name.empty()) return refuse("the name is empty");
  if (name == "." || name == "..") return refuse("the name is '.' or '..'");
  for (const char c : name) {
    if (c == '/' || c == '\\') return refuse("the name has a directory part");
    if (c == ':') return refuse("the name has a drive or stream part");
    // The cast keeps bytes of 0x80 and up, as in UTF-8 names, from counting as control characters.
    if (static_cast<unsigned char>(c) < 0x20) {
      return refuse("the name has a control character");
    }
    if (c == '<' || c == '>' || c == '"' || c == '|' || c == '?' || c == '*') {
      return refuse("the name has a character Windows does not allow");
    }
  }
  if (name.back() == '.' || name.back() == ' ') {
    return refuse("the name ends in '.' or ' '");
  }
  if (isDeviceName(name)) return refuse("the name is a Windows device name");
  return true;
}

DirectoryFileManager::DirectoryFileManager(std::string directory,
                                           std::shared_ptr<Folder> folder)
    : directory_(std::move(directory)), folder_(std::move(folder)) {}

DirectoryFileManager::~DirectoryFileManager() = default;

std::string DirectoryFileManager::fileSystemReport() const {
  const std::string found = describeFileSystem(fileSystem_);
  // Only this kind needs a word on changes. An empty changeRefusal_ then means that the options or
  // the environment stated single-machine use when the manager was opened.
  if (fileSystem_.kind != FileSystemKind::kMachineLocks) return found;
  return changeRefusal_.empty()
             ? found +
                   "; files are created and deleted, as only this "
                   "machine uses it"
             : changeRefusal_ + "; no file is created or deleted";
}

std::string DirectoryFileManager::heldDirectory() const {
  // An empty name asks for the folder itself instead of a file in it.
  return folder_->reachPath("");
}

FileManagerError DirectoryFileManager::lastError() const {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto found = errors_.find(std::this_thread::get_id());
  // No entry means that the thread's latest call succeeded. Asking does not clear the entry, so a
  // host may read the same error repeatedly.
  return found == errors_.end() ? FileManagerError() : found->second;
}

std::vector<HeldFileName> DirectoryFileManager::listFileNames() {
  std::lock_guard<std::mutex> lock(mutex_);
  succeed();
  std::vector<HeldFileName> names;
  names.reserve(heldCount_);
  for (std::size_t index = 0; index < held_.size(); ++index) {
    // Skips forgotten files. Their slots stay so that index + 1 remains the id: after id 2 of 3 is
    // deleted, the list holds ids 1 and 3.
    if (!held_[index].name.empty()) {
      names.push_back({static_cast<int>(index) + 1, held_[index].name});
    }
  }
  return names;
}

std::vector<ManagedFileEntry> DirectoryFileManager::listFiles() {
  // The names stay where they are, so the copies need no lock.
  const std::vector<HeldFileName> names = listFileNames();
  std::vector<ManagedFileEntry> entries;
  entries.reserve(names.size());
  for (const HeldFileName& file : names) {
    entries.push_back({file.fileId, std::string(file.name)});
  }
  return entries;
}

std::shared_ptr<IManagedFile> DirectoryFileManager::getFile(int fileId) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The pointer is good only while the mutex is held, since a createFile() on another thread may
  // make held_ reallocate.
  Held* const held = findHeld(fileId);
  if (held == nullptr) {
    fail(FileManagerErrorCode::kNotHeld,
         "no file with id " + std::to_string(fileId));
    return nullptr;
  }
  succeed();
  return fileOf(fileId, *held);
}

int DirectoryFileManager::findFile(const std::string& fileName) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (std::size_t index = 0; index < held_.size(); ++index) {
    // The test for an empty name matters: forgotten entries have one, so searching for "" would
    // otherwise return the id of a deleted file.
    if (!fileName.empty() && held_[index].name == fileName) {
      succeed();
      return static_cast<int>(index) + 1;
    }
  }
  fail(FileManagerErrorCode::kNotHeld, "no file named " + inQuotes(fileName));
  return -1;
}

std::shared_ptr<IManagedFile> DirectoryFileManager::createFile(
    int /*kind*/, const std::string& fileName, int& fileId) {
  // Set before any check, so that each refusal below leaves -1 and only the end of the function
  // writes a real id.
  fileId = -1;
  std::lock_guard<std::mutex> lock(mutex_);
  std::string reason;
  if (!isPlainFileName(fileName, &reason)) {
    fail(FileManagerErrorCode::kInvalidName,
         "cannot create " + inQuotes(fileName) + ": " + reason);
    return nullptr;
  }
  if (!changeRefusal_.empty()) {
    fail(FileManagerErrorCode::kLocksNotShared,
         "cannot create " + inQuotes(fileName) + ": " + changeRefusal_);
    return nullptr;
  }
  for (std::size_t index = 0; index < held_.size(); ++index) {
    // Forgotten entries cannot match, as fileName is known not to be empty by now; a deleted name
    // may therefore be created again and gets a new id.
    if (held_[index].name == fileName) {
      fail(FileManagerErrorCode::kNameExists,
           "cannot create " + inQuotes(fileName) +
               ": already held as file id " + std::to_string(index + 1));
      return nullptr;
    }
  }
  // The highest id handed out is INT_MAX - 1, so the increment below never overflows.
  if (nextFileId_ == INT_MAX) {
    fail(FileManagerErrorCode::kNoFileIdLeft,
         "cannot create " + inQuotes(fileName) + ": no file id left");
    return nullptr;
  }
  // Serves the checks and the messages only; the file itself is looked up and created by name
  // through folder_, even if this path has come to name another directory.
  const std::string path = pathOf(fileName);
  fs::path systemPath;
  if (!pathFromText(path, &systemPath)) {
    fail(FileManagerErrorCode::kInvalidName,
         "cannot create " + inQuotes(fileName) +
             ": the name is no text of the process's code page (" +
             std::to_string(pathTextCodePage()) + ")");
    return nullptr;
  }
  // The streams' file functions would refuse the path with this error, on
  // Windows and on Linux alike; no file is made that no stream can open.
  if (pathTextLength(path) > kMaxPathText) {
    fail(FileManagerErrorCode::kFileSystem,
         "cannot create " + inQuotes(path) + ": the path is longer than " +
             std::to_string(kMaxPathText) + " characters (206)");
    return nullptr;
  }
  std::error_code error;
  // Asked first because Windows refuses to create over a directory with a
  // plain "access denied"; the exclusive create below still guards against
  // a file that appears in between.
  const fs::file_type existing = folder_->typeOf(fileName, error);
  if (existing != fs::file_type::not_found) {
    // The type is something other than not_found here, so either the lookup failed, and its reason
    // is given, or an entry of some type has the name.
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
  // The lookup may have left an error for the missing name; cleared so that a reason reported
  // below comes from the creation.
  error.clear();
  switch (folder_->createNewFile(fileName, error)) {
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
  // The id is taken only once the file exists on disk, so a refused call uses none up.
  const int newId = nextFileId_++;
  // The name goes in first because the entry below holds a view of it. Adding to the end of a
  // deque leaves its other elements in place, so earlier views stay valid.
  createdNames_.push_back(fileName);
  // Appended at index newId - 1, which is what findHeld() relies on. The File gets its own copy of
  // the name and a share of the folder.
  held_.push_back(
      {createdNames_.back(), std::make_shared<File>(newId, fileName, folder_)});
  ++heldCount_;
  fileId = newId;
  succeed();
  return held_.back().file;
}

bool DirectoryFileManager::hasFile(int fileId) {
  std::lock_guard<std::mutex> lock(mutex_);
  // A false answer is still a successful call, so an earlier error of this thread is erased either
  // way.
  succeed();
  return findHeld(fileId) != nullptr;
}

std::string DirectoryFileManager::getFileName(int fileId) {
  std::lock_guard<std::mutex> lock(mutex_);
  const Held* const held = findHeld(fileId);
  if (held == nullptr) {
    fail(FileManagerErrorCode::kNotHeld,
         "no file with id " + std::to_string(fileId));
    return std::string();
  }
  succeed();
  return std::string(held->name);
}

bool DirectoryFileManager::deleteFile(int fileId) {
  std::lock_guard<std::mutex> lock(mutex_);
  Held* const held = findHeld(fileId);
  if (held == nullptr) {
    fail(FileManagerErrorCode::kNotHeld,
         "cannot delete file id " + std::to_string(fileId) + ": not held");
    return false;
  }
  if (!changeRefusal_.empty()) {
    fail(FileManagerErrorCode::kLocksNotShared, "cannot delete file id " +
                                                    std::to_string(fileId) +
                                                    ": " + changeRefusal_);
    return false;
  }
  // On false, removeFromDisk() has already recorded the reason and the entry is untouched, so the
  // file stays held and the call can be repeated.
  if (!removeFromDisk(*held)) return false;
  forget(*held);
  succeed();
  return true;
}

bool DirectoryFileManager::deleteFiles(const std::vector<int>& fileIds) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The set drops repeats and sorts: {5, 2, 5} becomes 2, 5. Without it the second 5 would find
  // its entry already forgotten.
  const std::set<int> unique(fileIds.begin(), fileIds.end());
  // All ids are checked before the first deletion, under the same lock, which is also why
  // findHeld() can be dereferenced unchecked in the loop below.
  for (const int fileId : unique) {
    if (findHeld(fileId) == nullptr) {
      fail(FileManagerErrorCode::kNotHeld,
           "cannot delete file id " + std::to_string(fileId) +
               ": not held; nothing was deleted");
      return false;
    }
  }
  // An empty list is let through, both because it changes nothing and because *unique.begin()
  // needs an element.
  if (!changeRefusal_.empty() && !unique.empty()) {
    fail(FileManagerErrorCode::kLocksNotShared,
         "cannot delete file id " + std::to_string(*unique.begin()) + ": " +
             changeRefusal_ + "; nothing was deleted");
    return false;
  }
  bool allDeleted = true;
  FileManagerError firstFailure;
  for (const int fileId : unique) {
    Held& held = *findHeld(fileId);
    if (removeFromDisk(held)) {
      forget(held);
    } else if (allDeleted) {
      allDeleted = false;
      // Copied at once, because a later failure in this loop overwrites the thread's entry. As ids
      // run upwards, this is the failing file with the lowest id.
      firstFailure = errors_[std::this_thread::get_id()];
    }
  }
  if (allDeleted) {
    succeed();
  } else {
    // Puts the first failure back as the last error, even when files after it were deleted or
    // failed for other reasons.
    fail(firstFailure.code, firstFailure.message);
  }
  return allDeleted;
}

std::string DirectoryFileManager::pathOf(const std::string& name) const {
  // A root directory already ends in its separator.
  const char last = directory_.empty() ? kSeparator : directory_.back();
  // "/" and "a.bin" give "/a.bin" rather than "//a.bin"; "/var/lib" gets a separator in between.
  // The result is text for messages and length checks.
  return last == '/' || last == kSeparator ? directory_ + name
                                           : directory_ + kSeparator + name;
}

void DirectoryFileManager::fail(FileManagerErrorCode code,
                                const std::string& message) {
  errors_[std::this_thread::get_id()] = {code, message};
}

void DirectoryFileManager::succeed() {
  // Erasing instead of storing an empty error keeps the map down to the threads whose latest call
  // failed.
  errors_.erase(std::this_thread::get_id());
}

DirectoryFileManager::Held* DirectoryFileManager::findHeld(int fileId) {
  // The lower bound is tested first, so the cast never turns a negative id into a huge index; 0 is
  // refused as well, since it would give index -1.
  if (fileId < 1 || static_cast<std::size_t>(fileId) > held_.size())
    return nullptr;
  Held& held = held_[static_cast<std::size_t>(fileId) - 1];
  return held.name.empty() ? nullptr : &held;
}

const std::shared_ptr<DirectoryFileManager::File>& DirectoryFileManager::fileOf(
    int fileId, Held& held) {
  if (!held.file) {
    // The object is kept in the entry, so later calls return the same one, and a deletion can
    // reach the copies that hosts hold.
    held.file = std::make_shared<File>(fileId, std::string(held.name), folder_);
  }
  return held.file;
}

void DirectoryFileManager::forget(Held& held) {
  // Has to come before the reset below: hosts may still share the object, and this is the last
  // moment the manager can reach it.
  if (held.file) held.file->markDeleted();
  // The empty name is what marks the slot as free for findHeld() and the listing. The slot itself
  // stays, or the ids after it would shift.
  held.name = {};
  held.file.reset();
  --heldCount_;
}

bool DirectoryFileManager::removeFromDisk(Held& held) {
  const std::string name(held.name);
  const std::string fullPath = pathOf(name);
  std::error_code error;
  const fs::file_type type = folder_->typeOf(name, error);
  // Tested before the error, which a missing file may set too. True tells the caller to forget the
  // entry, which this function leaves to it.
  if (type == fs::file_type::not_found) {
    return true;
  }
  if (error) {
    fail(FileManagerErrorCode::kFileSystem,
         "cannot delete " + inQuotes(fullPath) + ": " + systemReason(error));
    return false;
  }
  // A directory or link that has taken the name is neither adopted nor created by this manager, so
  // it is left in place and the entry stays held.
  if (type != fs::file_type::regular) {
    fail(FileManagerErrorCode::kFileSystem,
         "cannot delete " + inQuotes(fullPath) +
             ": it is no longer a regular file");
    return false;
  }
  // Must stay a named object: it lives until the function returns and so spans the removal below,
  // where a temporary would end before it.
  const DeleteHold hold(*folder_, name);
  if (hold.held()) {
    fail(FileManagerErrorCode::kFileSystem,
         "cannot delete " + inQuotes(fullPath) + ": " + kHeldReason);
    return false;
  }
  if (!folder_->removeFile(name, error)) {
    fail(FileManagerErrorCode::kFileSystem,
         "cannot delete " + inQuotes(fullPath) + ": " +
             (isSharingViolation(error) ? std::string(kHeldReason)
                                        : systemReason(error)));
    return false;
  }
  return true;
}

}  // namespace zeb_host
