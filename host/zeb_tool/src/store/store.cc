#include "store/store.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <iterator>
#include <string>
#include <system_error>
#include <utility>

#include "base/errors.h"
#include "base/reports.h"
#include "platform/open_folder.h"
#include "zeb_host/path_text.h"
#include "zeb_host/shared_file_system.h"

namespace zeb_tool {

using kest::tarnix::zeb::IBitmapStorage;

namespace fs = std::filesystem;

namespace {

// How far ahead of the name being read the next one is fetched.
constexpr std::size_t kNamesAhead = 8;

// Both compilers of the project (GCC, and clang for the fuzz targets) have
// the builtin.
void prefetch(const char* bytes) { __builtin_prefetch(bytes); }

// Puts `items` in the order `sources` gives, a permutation of their places:
// afterwards items[i] is what items[sources[i]] was. Moves each item once,
// through the cycles of the permutation, rather than into a second vector
// the size of the store. Leaves `sources` as 0, 1, 2, ...
template <typename Item>
void permute(std::vector<Item>& items, std::vector<std::uint64_t>& sources) {
  for (std::size_t start = 0; start < items.size(); ++start) {
    if (sources[start] == start) {
      continue;
    }
    Item held = std::move(items[start]);
    std::size_t place = start;
    while (sources[place] != start) {
      const std::size_t from = static_cast<std::size_t>(sources[place]);
      items[place] = std::move(items[from]);
      sources[place] = place;
      place = from;
    }
    items[place] = std::move(held);
    sources[place] = place;
  }
}

bool& singleMachineOption() {
  static bool stated = false;
  return stated;
}

// Whether the user said only this machine uses the store; throws
// CommandFailed for a value of the variable it does not understand.
bool singleMachine() {
  if (singleMachineOption()) return true;
  const char* const given = std::getenv(zeb_host::kSingleMachineVariable);
  if (given == nullptr || *given == '\0' || std::string(given) == "0") {
    return false;
  }
  if (std::string(given) == "1") return true;
  throw CommandFailed(std::string(zeb_host::kSingleMachineVariable) + " is '" +
                      given +
                      "'; it takes 1 (only this machine uses the store) or 0");
}

// The folder that holds `directory`, or would once it is made: the
// directory, else the nearest folder above it (what is not a folder is
// refused later, for what it is).
std::string existingFolderOf(const std::string& directory) {
  std::error_code error;
  fs::path folder = fs::absolute(zeb_host::pathOfText(directory), error);
  while (!error && !fs::is_directory(folder, error) &&
         folder.has_relative_path()) {
    error.clear();
    folder = folder.parent_path();
  }
  std::string text;
  return zeb_host::textFromPath(folder, &text) ? text : directory;
}

std::function<void()>& openingHook() {
  static std::function<void()> hook;
  return hook;
}

}  // namespace

void stateSingleMachine() { singleMachineOption() = true; }

void setStoreOpeningHookForTests(std::function<void()> hook) {
  openingHook() = std::move(hook);
}

Store::Store(const std::string& directory, StoreCreation creation,
             StoreLock::Mode mode, Recovery recovery)
    : directory_(directory) {
  // Before anything is made: a store whose files the streams cannot open
  // is refused whole.
  std::string unreachable;
  if (!zeb_host::DirectoryFileManager::isReachableDirectory(directory,
                                                            &unreachable)) {
    throw CommandFailed("cannot use the store '" + directory +
                        "': " + unreachable);
  }
  const bool changes = mode == StoreLock::Mode::kExclusive;
  const bool oneMachine = singleMachine();
  if (changes && !oneMachine) {
    // Before anything is made, the store's folder itself or the one it
    // would be made in; judged again below in the folder that is held.
    requireChangeable(
        zeb_host::judgeFolderFileSystem(existingFolderOf(directory)),
        directory);
  }
  std::error_code error;
  const fs::file_status status =
      fs::status(zeb_host::pathOfText(directory), error);
  if (status.type() == fs::file_type::none) {
    // Something is there that cannot be looked at (a loop of links, say):
    // neither "no store" nor creating one would be true.
    throw CommandFailed("cannot reach the store '" + directory +
                        "': " + error.message());
  }
  if (!fs::exists(status)) {
    if (creation == StoreCreation::kMustExist) {
      throw CommandFailed("no store at '" + directory +
                          "' (zeb new creates it; --store names another)");
    }
    fs::create_directories(zeb_host::pathOfText(directory), error);
    if (error) {
      throw CommandFailed("cannot create the store '" + directory +
                          "': " + error.message());
    }
  } else if (!fs::is_directory(status)) {
    throw CommandFailed("the store '" + directory + "' is not a directory");
  }
  // Before the listing: what is listed then stays so until the run ends.
  lock_ = std::make_unique<StoreLock>(directory, mode);
  if (openingHook()) {
    openingHook()();
  }
  zeb_host::FileManagerError openError;
  zeb_host::DirectoryOpenOptions options;
  options.singleMachine = oneMachine;
  fileManager_ =
      zeb_host::DirectoryFileManager::open(directory, options, &openError);
  if (fileManager_ == nullptr) {
    throw CommandFailed("cannot open the store: " + openError.message);
  }
  if (changes && !oneMachine) {
    requireChangeable(fileManager_->fileSystem(), directory);
  } else if (!changes && !oneMachine) {
    const std::string note = zeb_host::readNote(fileManager_->fileSystem());
    if (!note.empty()) std::cerr << "zeb: note: " << note << "\n";
  }
  catcher_ = std::make_shared<NameCatcher>(fileManager_);
  storage_ = IBitmapStorage::GetStorage(catcher_);
  folder_ = std::make_unique<OpenFolder>(fileManager_->heldDirectory());
  requireLockInHeldFolder();
  readNames();
  if (recovery == Recovery::kWhenRequired) {
    unrecovered_.assign(bitmaps_.size(), true);
    return;
  }
  // In id order: the storage then appends each bitmap to its registry
  // rather than searching it for the place.
  std::string name;  // one buffer for all
  for (const StoredBitmap& bitmap : bitmaps_) {
    name.assign(bitmap.fileName);
    storage_->bitmapRecovered(name, bitmap.fileId);
  }
}

void Store::requireLockInHeldFolder() const {
  const LockFile* const lock = lock_->file();
  if (lock == nullptr) {
    return;  // a reader that holds no lock
  }
  // Another process may have renamed the folder and put another in its
  // place between the lock and the file manager's opening.
  FileIdentity locked;
  FileIdentity there;
  std::error_code error;
  if (!lock->identify(locked) ||
      !folder_->identifyEntry(kStoreLockName, there, error) ||
      !there.sameAs(locked)) {
    throw CommandFailed("the store '" + directory_ +
                        "' was moved or replaced while it was being opened; "
                        "nothing was done");
  }
}

void Store::requireChangeable(const zeb_host::FileSystemVerdict& verdict,
                              const std::string& directory) {
  const std::string refusal = zeb_host::changeRefusal(verdict);
  if (refusal.empty()) return;
  throw CommandFailed("cannot change the store '" + directory +
                      "': " + refusal + " (--single-machine or " +
                      zeb_host::kSingleMachineVariable +
                      "=1 states that only this machine uses it); nothing "
                      "was done");
}

void Store::readNames() {
  // A store may hold many files: its bitmaps' names go into one block, and
  // the bitmaps are put in id order where they are.
  const std::vector<zeb_host::HeldFileName> files =
      fileManager_->listFileNames();
  std::size_t bytes = 0;
  for (const zeb_host::HeldFileName& file : files) {
    bytes += file.name.size() + 1;
  }
  names_.reset(new char[bytes]);
  char* free = names_.get();
  std::vector<std::uint64_t>
      order;  // (bitmap id, place in bitmaps_), see below
  order.reserve(files.size());
  bitmaps_.reserve(files.size());
  std::string name;  // one buffer for all: the name check takes a string
  for (std::size_t index = 0; index < files.size(); ++index) {
    const zeb_host::HeldFileName& file = files[index];
    if (index + kNamesAhead < files.size()) {
      // The names are in the order the folder was read, not this one: asked
      // for early, each is at hand when its turn comes.
      prefetch(files[index + kNamesAhead].name.data());
    }
    if (file.name == kStoreLockName) {
      continue;
    }
    name.assign(file.name);
    NameVerdict verdict = checkBitmapName(name);
    if (!verdict.accepted) {
      strays_.push_back(
          {file.fileId, name, std::move(verdict.reason), "file", std::nullopt});
      continue;
    }
    // The id, made unsigned so that it sorts as the signed id does, above
    // the place: sorting the numbers sorts by id, and the files of one id
    // in the order they were listed.
    const std::uint32_t id =
        static_cast<std::uint32_t>(verdict.fields.bitmapId) ^ 0x80000000u;
    order.push_back(std::uint64_t{id} << 32 | bitmaps_.size());
    std::copy(name.begin(), name.end(), free);
    free[name.size()] = '\0';
    bitmaps_.push_back(
        {file.fileId, std::string_view(free, name.size()), verdict.fields});
    free += name.size() + 1;
  }
  std::sort(order.begin(), order.end());
  for (std::uint64_t& entry : order) {
    entry &= 0xffffffffu;
  }
  permute(bitmaps_, order);

  // The first file of an id keeps it, as a second would replace it in the
  // registry.
  std::vector<StrayFile> taken;
  std::size_t kept = 0;
  for (std::size_t place = 0; place < bitmaps_.size(); ++place) {
    StoredBitmap& bitmap = bitmaps_[place];
    if (kept > 0 &&
        bitmaps_[kept - 1].fields.bitmapId == bitmap.fields.bitmapId) {
      taken.push_back({bitmap.fileId, std::string(bitmap.fileName),
                       "bitmap id " + std::to_string(bitmap.fields.bitmapId) +
                           " is taken by " +
                           std::string(bitmaps_[kept - 1].fileName) +
                           " already",
                       "file", bitmap.fields.bitmapId});
      continue;
    }
    if (kept != place) {
      bitmaps_[kept] = std::move(bitmap);
    }
    ++kept;
  }
  bitmaps_.resize(kept);
  if (!taken.empty()) {
    // Among the others in file id order, as the file manager lists the store.
    const auto byFileId = [](const StrayFile& a, const StrayFile& b) {
      return a.fileId < b.fileId;
    };
    std::sort(taken.begin(), taken.end(), byFileId);
    const auto middle = static_cast<std::ptrdiff_t>(strays_.size());
    strays_.insert(strays_.end(), std::make_move_iterator(taken.begin()),
                   std::make_move_iterator(taken.end()));
    std::inplace_merge(strays_.begin(), strays_.begin() + middle, strays_.end(),
                       byFileId);
  }
}

Store::~Store() = default;

const StoredBitmap* Store::find(int bitmapId) const {
  const auto found =
      std::lower_bound(bitmaps_.begin(), bitmaps_.end(), bitmapId,
                       [](const StoredBitmap& bitmap, int id) {
                         return bitmap.fields.bitmapId < id;
                       });
  return found != bitmaps_.end() && found->fields.bitmapId == bitmapId
             ? &*found
             : nullptr;
}

const StoredBitmap& Store::require(int bitmapId) {
  const StoredBitmap* bitmap = find(bitmapId);
  if (bitmap == nullptr) {
    throw CommandFailed("no bitmap " + std::to_string(bitmapId) +
                        " in the store '" + directory_ + "'");
  }
  const auto place = static_cast<std::size_t>(bitmap - bitmaps_.data());
  if (place < unrecovered_.size() && unrecovered_[place]) {
    unrecovered_[place] = false;
    storage_->bitmapRecovered(std::string(bitmap->fileName), bitmap->fileId);
  }
  return *bitmap;
}

std::string Store::lastFileManagerError() const {
  return fileManager_->lastError().message;
}

std::string Store::pathOf(const StoredBitmap& bitmap) const {
  return (zeb_host::pathOfText(fileManager_->directory()) / bitmap.fileName)
      .string();
}

std::int64_t Store::fileSize(const StoredBitmap& bitmap,
                             std::error_code& error) const {
  // The names are zero-terminated in names_.
  return folder_->fileSize(bitmap.fileName.data(), error);
}

bool Store::identifyFile(const StoredBitmap& bitmap, FileIdentity& identity,
                         std::error_code& error) const {
  return folder_->identifyEntry(bitmap.fileName.data(), identity, error);
}

bool Store::emptyFile(const StoredBitmap& bitmap, FileIdentity& emptied,
                      std::error_code& error) const {
  return folder_->emptyFile(bitmap.fileName.data(), emptied, error);
}

void Store::release() {
  storage_.reset();
  catcher_.reset();
  fileManager_.reset();
}

}  // namespace zeb_tool
