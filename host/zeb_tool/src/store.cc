#include "store.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <system_error>

#include "errors.h"
#include "kest/tarnix/zeb/ibitmap_stream.h"
#include "reports.h"

namespace zeb_tool {

using kest::iface::filemanageri::ManagedFileEntry;
using kest::tarnix::zeb::IBitmapStorage;
using kest::tarnix::zeb::IBitmapStream;

namespace fs = std::filesystem;

namespace {

// Streams move at most this much in one call: the interface counts bytes in
// 32-bit ints, and one huge buffer would gain nothing.
constexpr std::size_t kChunk = 1 << 20;

// Closes a stream on every way out of a function.
class StreamCloser {
 public:
  explicit StreamCloser(std::shared_ptr<IBitmapStream> stream)
      : stream_(std::move(stream)) {}
  ~StreamCloser() { stream_->close(); }
  StreamCloser(const StreamCloser&) = delete;
  StreamCloser& operator=(const StreamCloser&) = delete;

 private:
  std::shared_ptr<IBitmapStream> stream_;
};

}  // namespace

Store::Store(const std::string& directory, bool create) : directory_(directory) {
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
  fileManager_ = makeDirectoryFileManager(directory);
  storage_ = IBitmapStorage::GetStorage(fileManager_);

  std::map<int, std::string> claimed;  // bitmap id -> the file that has it
  for (const ManagedFileEntry& entry : fileManager_->listFiles()) {
    const NameVerdict verdict = checkBitmapName(entry.fileName);
    if (!verdict.accepted) {
      strays_.push_back({entry.fileId, entry.fileName, verdict.reason});
      continue;
    }
    const int bitmapId = verdict.fields.bitmapId;
    const auto [claim, fresh] = claimed.emplace(bitmapId, entry.fileName);
    if (!fresh) {
      // A second file for one id would replace the first in the registry.
      strays_.push_back({entry.fileId, entry.fileName,
                         "bitmap id " + std::to_string(bitmapId) +
                             " is taken by " + claim->second + " already"});
      continue;
    }
    storage_->bitmapRecovered(entry.fileName, entry.fileId);
    bitmaps_.push_back({entry.fileId, entry.fileName, verdict.fields});
  }
  std::sort(bitmaps_.begin(), bitmaps_.end(),
            [](const StoredBitmap& a, const StoredBitmap& b) {
              return a.fields.bitmapId < b.fields.bitmapId;
            });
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

void Store::release() {
  storage_.reset();
  fileManager_.reset();
}

void writeBitmapData(IBitmapStorage& storage, int bitmapId,
                     const std::vector<unsigned char>& data) {
  ReportWatch reports;
  const std::shared_ptr<IBitmapStream> stream = storage.openBitmap(bitmapId, false, true);
  {
    StreamCloser closer(stream);
    reports.check("opening bitmap " + std::to_string(bitmapId) + " to write");
    for (std::size_t done = 0; done < data.size();) {
      const std::size_t count = std::min(kChunk, data.size() - done);
      stream->write(data.data() + done, static_cast<int>(count));
      reports.check("writing bitmap " + std::to_string(bitmapId));
      done += count;
    }
  }
  reports.check("closing bitmap " + std::to_string(bitmapId));
}

std::vector<unsigned char> readBitmapData(IBitmapStorage& storage, int bitmapId) {
  ReportWatch reports;
  const std::shared_ptr<IBitmapStream> stream = storage.openBitmap(bitmapId, true, false);
  std::vector<unsigned char> data;
  {
    StreamCloser closer(stream);
    reports.check("opening bitmap " + std::to_string(bitmapId) + " to read");
    const int size = stream->size();
    reports.check("sizing bitmap " + std::to_string(bitmapId));
    data.resize(static_cast<std::size_t>(size));
    for (std::size_t done = 0; done < data.size();) {
      const std::size_t count = std::min(kChunk, data.size() - done);
      stream->read(data.data() + done, static_cast<int>(count));
      reports.check("reading bitmap " + std::to_string(bitmapId));
      done += count;
    }
  }
  reports.check("closing bitmap " + std::to_string(bitmapId));
  return data;
}

std::uint32_t bitmapFileSize(IBitmapStorage& storage, int bitmapId) {
  ReportWatch reports;
  const std::shared_ptr<IBitmapStream> stream = storage.openBitmap(bitmapId, false, false);
  std::uint32_t size = 0;
  {
    StreamCloser closer(stream);
    // Without a handle the size comes from the file's attributes, which
    // cover up to 4 GiB - 1: the int is that size's low 32 bits.
    size = static_cast<std::uint32_t>(stream->size());
  }
  reports.check("sizing bitmap " + std::to_string(bitmapId));
  return size;
}

}  // namespace zeb_tool
