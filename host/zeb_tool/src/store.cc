#include "store.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <unordered_map>
#include <utility>
#include <system_error>

#include "errors.h"
#include "reports.h"

namespace zeb_tool {

using kest::iface::filemanageri::ManagedFileEntry;
using kest::tarnix::zeb::IBitmapStorage;

namespace fs = std::filesystem;

Store::Store(const std::string& directory, bool create, StoreLock::Mode mode)
    : directory_(directory) {
  std::error_code error;
  const fs::file_status status = fs::status(directory, error);
  if (status.type() == fs::file_type::none) {
    // Something is there that cannot be looked at (a loop of links, say):
    // neither "no store" nor creating one would be true.
    throw CommandFailed("cannot reach the store '" + directory + "': " + error.message());
  }
  if (!fs::exists(status)) {
    if (!create) {
      throw CommandFailed("no store at '" + directory +
                          "' (zeb new creates it; --store names another)");
    }
    fs::create_directories(directory, error);
    if (error) {
      throw CommandFailed("cannot create the store '" + directory +
                          "': " + error.message());
    }
  } else if (!fs::is_directory(status)) {
    throw CommandFailed("the store '" + directory + "' is not a directory");
  }
  // Before the listing: what is listed then stays so until the run ends.
  lock_ = std::make_unique<StoreLock>(directory, mode);
  zeb_host::FileManagerError openError;
  fileManager_ = zeb_host::DirectoryFileManager::open(directory, &openError);
  if (fileManager_ == nullptr) {
    throw CommandFailed("cannot open the store: " + openError.message);
  }
  storage_ = IBitmapStorage::GetStorage(fileManager_);

  std::vector<ManagedFileEntry> entries = fileManager_->listFiles();
  // bitmap id -> the bitmap that has it; names are moved, not copied, as a
  // store may hold many files.
  std::unordered_map<int, std::size_t> claimed;
  claimed.reserve(entries.size());
  bitmaps_.reserve(entries.size());
  for (ManagedFileEntry& entry : entries) {
    if (entry.fileName == kStoreLockName) {
      continue;
    }
    const NameVerdict verdict = checkBitmapName(entry.fileName);
    if (!verdict.accepted) {
      strays_.push_back({entry.fileId, entry.fileName, verdict.reason});
      continue;
    }
    const int bitmapId = verdict.fields.bitmapId;
    const auto [claim, fresh] = claimed.emplace(bitmapId, bitmaps_.size());
    if (!fresh) {
      // A second file for one id would replace the first in the registry.
      strays_.push_back({entry.fileId, entry.fileName,
                         "bitmap id " + std::to_string(bitmapId) +
                             " is taken by " + bitmaps_[claim->second].fileName +
                             " already"});
      continue;
    }
    bitmaps_.push_back({entry.fileId, std::move(entry.fileName), verdict.fields});
  }
  // Sorted by id through a list of (id, place): moving whole entries about
  // costs more than the sort itself on a large store.
  std::vector<std::pair<int, std::size_t>> order;
  order.reserve(bitmaps_.size());
  for (std::size_t place = 0; place < bitmaps_.size(); ++place) {
    order.emplace_back(bitmaps_[place].fields.bitmapId, place);
  }
  std::sort(order.begin(), order.end());
  std::vector<StoredBitmap> sorted;
  sorted.reserve(bitmaps_.size());
  for (const auto& [bitmapId, place] : order) {
    sorted.push_back(std::move(bitmaps_[place]));
  }
  bitmaps_ = std::move(sorted);
  // In id order: the registry is an ordered tree, and each insert then walks
  // the path the previous one left in the cache (several times faster on a
  // large store than the names' byte order, which is not the ids').
  for (const StoredBitmap& bitmap : bitmaps_) {
    storage_->bitmapRecovered(bitmap.fileName, bitmap.fileId);
  }
}

Store::~Store() = default;

const StoredBitmap* Store::find(int bitmapId) const {
  for (const StoredBitmap& bitmap : bitmaps_) {
    if (bitmap.fields.bitmapId == bitmapId) {
      return &bitmap;
    }
  }
  return nullptr;
}

const StoredBitmap& Store::require(int bitmapId) const {
  const StoredBitmap* bitmap = find(bitmapId);
  if (bitmap == nullptr) {
    throw CommandFailed("no bitmap " + std::to_string(bitmapId) + " in the store '" +
                        directory_ + "'");
  }
  return *bitmap;
}

std::string Store::lastFileManagerError() const {
  return fileManager_->lastError().message;
}

std::string Store::pathOf(const StoredBitmap& bitmap) const {
  return (fs::path(fileManager_->directory()) / bitmap.fileName).string();
}

void Store::release() {
  storage_.reset();
  fileManager_.reset();
}

}  // namespace zeb_tool
