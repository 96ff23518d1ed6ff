// The C functions: each checks its arguments, runs the storage or stream
// operation under a call scope, and turns what happened into a status.
#include "kest/tarnix/zeb/zeb_storage_c.h"

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "c_file_manager.h"
#include "call_record.h"
#include "directory_files.h"
#include "handles.h"
#include "kest/iface/zebi/bitmap_info.h"
#include "kest/tarnix/zeb/zeb_storage_version.h"

using kest::iface::zebi::BitmapInfo;
using kest::iface::zebi::BitmapType;
using kest::tarnix::zeb::IBitmapStorage;
using kest::tarnix::zeb::IBitmapStream;
using kest::tarnix::zeb::c_interface::CallScope;
using kest::tarnix::zeb::c_interface::CFileManager;
using kest::tarnix::zeb::c_interface::DirectoryFiles;
using kest::tarnix::zeb::c_interface::formatText;
using kest::tarnix::zeb::c_interface::guarded;
using kest::tarnix::zeb::c_interface::KeptReport;
using kest::tarnix::zeb::c_interface::kLineDirectoryUnusable;

// The struct_size checks below compare against these constants. A member added to one of the
// structs makes sizeof outgrow its first version's size and stops the build here, before a check
// could admit a caller's struct that is shorter than what the code reads.
static_assert(sizeof(zeb_report) == ZEB_REPORT_SIZE_1,
              "zeb_report's first version");
static_assert(sizeof(zeb_bitmap_info) == ZEB_BITMAP_INFO_SIZE_1,
              "zeb_bitmap_info's first version");
static_assert(sizeof(zeb_file_manager) == ZEB_FILE_MANAGER_SIZE_1,
              "zeb_file_manager's first version");

namespace {

// Why a storage handle cannot be used, or nullptr when it can.
const char* storageProblem(const zeb_storage* storage) {
  if (storage == nullptr) return "storage is NULL";
  // The tag is read through the pointer, so this test must come after the one for NULL.
  if (storage->tag != kStorageTag) return "storage is not a storage handle";
  return nullptr;
}

// Why a stream handle cannot be used, or nullptr when it can. The text goes straight to refuse, so
// it is worded as a complete reason.
const char* streamProblem(const zeb_stream* stream) {
  if (stream == nullptr) return "stream is NULL";
  if (stream->tag != kStreamTag) return "stream is not a stream handle";
  return nullptr;
}

// The description newBitmap reads: the id, the type, both sizes, both
// resolutions and the flag (the storage keeps nothing else).
BitmapInfo toBitmapInfo(const zeb_bitmap_info& info) {
  BitmapInfo result;
  result.setBitmapId(info.bitmap_id);
  result.setType(static_cast<BitmapType>(info.type));
  result.setPixelWidth(info.pixel_width);
  result.setPixelHeight(info.pixel_height);
  result.setResolutionX(info.resolution_x);
  result.setResolutionY(info.resolution_y);
  // The C struct carries the flag as an integer: 0 is off and any other value is on.
  // fromBitmapInfo gives back 0 or 1, so a flag sent in as 5 comes out as 1.
  result.setSensitive(info.sensitive != 0);
  return result;
}

// What getBitmapInfo filled in (all but the id, which it only reads).
void fromBitmapInfo(const BitmapInfo& info, zeb_bitmap_info& result) {
  // struct_size and bitmap_id are not written, so they keep what the caller put there.
  result.type = static_cast<std::int32_t>(info.getType());
  result.pixel_width = info.getPixelWidth();
  result.pixel_height = info.getPixelHeight();
  result.resolution_x = info.getResolutionX();
  result.resolution_y = info.getResolutionY();
  result.external_id = info.getExternalId();
  result.sensitive = info.getSensitive() ? 1 : 0;
  result.size = info.getSize();
  result.size_compressed = info.getSizeCompressed();
}

// Why a caller's struct cannot be read: its struct_size is below its first
// version's size. Every member of the first version fits in the rest, so
// nothing here reads past a struct of any version.
std::string sizeProblem(const char* name, std::uint32_t size,
                        std::uint32_t firstSize) {
  // `name` is the argument as the checking macro spells it, so a zeroed bitmap description gives a
  // text that starts with "info->struct_size=0". The casts match %u, since variadic arguments are
  // not converted to the type the format expects.
  return formatText("%s->struct_size=%u, at least %u", name,
                    static_cast<unsigned>(size),
                    static_cast<unsigned>(firstSize));
}

// The checks every storage operation starts with: a usable handle and, when
// the operation writes a result, somewhere to write it.
#define ZEB_CHECK_STORAGE(scope, storage)                \
  do {                                                   \
    if (const char* problem = storageProblem(storage)) { \
      return (scope).refuse(problem);                    \
    }                                                    \
  } while (false)
// Expands to a return of what refuse gives, so it fits only functions with a zeb_status result;
// zeb_stream_release returns void and makes the same test by hand.
#define ZEB_CHECK_STREAM(scope, stream)                \
  do {                                                 \
    if (const char* problem = streamProblem(stream)) { \
      return (scope).refuse(problem);                  \
    }                                                  \
  } while (false)
// #pointer turns the argument's own spelling into the reason, for example
// "file_manager->create_file is NULL". Renaming a parameter therefore also changes the text a host
// sees.
#define ZEB_CHECK_POINTER(scope, pointer)         \
  do {                                            \
    if ((pointer) == nullptr) {                   \
      return (scope).refuse(#pointer " is NULL"); \
    }                                             \
  } while (false)
// A struct of the caller's, not NULL and of a version the library reads.
#define ZEB_CHECK_STRUCT(scope, pointer, first_size)                    \
  do {                                                                  \
    ZEB_CHECK_POINTER(scope, pointer);                                  \
    if ((pointer)->struct_size < (first_size)) {                        \
      return (scope).refuse(                                            \
          sizeProblem(#pointer, (pointer)->struct_size, (first_size))); \
    }                                                                   \
  } while (false)

// Why a write of `size` bytes cannot be made: it would take the stream
// past the last position it addresses (INT_MAX), from where the stream is
// or, when that is not known, from the start; or "".
std::string pastTheEnd(const zeb_stream& stream, std::int64_t size) {
  // Compares the size with the room left. At position 2147483640 there is room for 7 bytes, so a
  // size of 7 passes and 8 does not. With the position unknown both pass, because only the size
  // itself can then be judged.
  if (size <= INT_MAX &&
      (!stream.positionKnown || size <= INT_MAX - stream.position)) {
    return std::string();
  }
  // `position` may be stale here, so the text leaves it out.
  if (!stream.positionKnown) {
    return formatText("size=%lld, past %d", static_cast<long long>(size),
                      INT_MAX);
  }
  return formatText("size=%lld from position=%lld, past %d",
                    static_cast<long long>(size),
                    static_cast<long long>(stream.position), INT_MAX);
}

// How transferInParts treats a size beyond one int-sized call: reads are split into parts, writes
// are refused before any byte moves.
enum class Bound { kInParts, kWithinTheStream };

// A stream transfer of `size` bytes from or into `buffer`, after the checks
// of its arguments, in parts the stream can take (each at most INT_MAX
// bytes), stopping at the first part that was reported; or, bounded, one
// that must end within what the stream addresses.
template <typename Byte, typename Transfer>
zeb_status transferInParts(CallScope& scope, zeb_stream* stream, Byte* buffer,
                           std::int64_t size, Bound bound, Transfer transfer) {
  ZEB_CHECK_STREAM(scope, stream);
  if (size < 0) {
    return scope.refuse(formatText("size=%lld", static_cast<long long>(size)));
  }
  // A NULL buffer is accepted for a size of 0, since there is nothing to copy; the stream is still
  // called with length 0.
  if (size > 0 && buffer == nullptr) {
    return scope.refuse(
        formatText("buffer is NULL, size=%lld", static_cast<long long>(size)));
  }
  // Must run before the transfer, so that a refused write leaves the stream as it was. A write
  // that passes has a size of at most INT_MAX and so always takes the single-call branch below.
  if (bound == Bound::kWithinTheStream) {
    const std::string problem = pastTheEnd(*stream, size);
    if (!problem.empty()) return scope.refuse(problem);
  }
  return guarded(scope, [&] {
    // The transfer returns nothing, so a change in the report count is how a failed one is
    // noticed. The count is taken afresh because only reports made from here on concern this
    // transfer.
    const std::int64_t reportsBefore = scope.reportsSoFar();
    if (size <= INT_MAX) {  // what a host asks nearly always: one call
      transfer(*stream->stream, buffer, static_cast<int>(size));
      // Without a report the whole size was transferred and the position moves by it. After a
      // report it is unclear how far the stream got, so the position is given up until a seek sets
      // it again. Adding to a position that is already unknown does no harm, since pastTheEnd
      // ignores it.
      if (scope.reportsSoFar() == reportsBefore) {
        stream->position += size;
      } else {
        stream->positionKnown = false;
      }
      return ZEB_OK;
    }
    // Given up before the first part, so that this also holds when the loop stops early or an
    // exception leaves it. Even a complete transfer of this size does not restore it; a later seek
    // without a report does.
    stream->positionKnown = false;
    std::int64_t done = 0;
    while (done < size) {
      // Each part must fit the stream's int length. A size of 3000000000 becomes one part of
      // 2147483647 bytes and one of 852516353.
      const std::int64_t part = size - done > INT_MAX
                                    ? static_cast<std::int64_t>(INT_MAX)
                                    : size - done;
      const std::int64_t before = scope.reportsSoFar();
      transfer(*stream->stream, buffer + done, static_cast<int>(part));
      done += part;
      // Going on after a report would put later bytes at the wrong offset in the buffer, as the
      // stream may have stopped short of the part's end.
      if (scope.reportsSoFar() != before) break;
    }
    return ZEB_OK;
  });
}

}  // namespace

extern "C" {

// Gives string literals, which the caller must not free and which need no call scope. Any other
// value gets a text as well, so the result is never NULL and can be printed directly.
ZEB_STORAGE_C_API const char* zeb_status_name(zeb_status status) {
  switch (status) {
    case ZEB_OK:
      return "ZEB_OK";
    case ZEB_REPORTED:
      return "ZEB_REPORTED";
    case ZEB_FILE_MANAGER_FAILED:
      return "ZEB_FILE_MANAGER_FAILED";
    case ZEB_INVALID_ARGUMENT:
      return "ZEB_INVALID_ARGUMENT";
    case ZEB_DIRECTORY_UNUSABLE:
      return "ZEB_DIRECTORY_UNUSABLE";
    case ZEB_OUT_OF_MEMORY:
      return "ZEB_OUT_OF_MEMORY";
    case ZEB_INTERNAL_ERROR:
      return "ZEB_INTERNAL_ERROR";
    default:
      return "unknown status";
  }
}

ZEB_STORAGE_C_API const char* zeb_storage_c_version(void) {
  return ZEB_STORAGE_VERSION_STRING;
}

// Opens no CallScope, as zeb_last_report does not either: the record is that of the thread's
// latest call, and asking about it must not become such a call.
ZEB_STORAGE_C_API int32_t zeb_last_report_count(void) {
  return kest::tarnix::zeb::c_interface::lastReportCount();
}

ZEB_STORAGE_C_API zeb_status zeb_last_report(int32_t index,
                                             zeb_report* report) {
  const KeptReport* kept = kest::tarnix::zeb::c_interface::lastReport(index);
  // The NULL test for `report` has to stand before the read of its struct_size. An index without a
  // report arrives here as a NULL `kept`. The status is returned directly, not through refuse, so
  // the record being read gains no report about this mistake.
  if (report == nullptr || kept == nullptr ||
      report->struct_size < ZEB_REPORT_SIZE_1) {
    return ZEB_INVALID_ARGUMENT;
  }
  // The texts are not copied: the caller's struct points into the thread's kept report and must be
  // used before that record is replaced.
  kest::tarnix::zeb::c_interface::fillReport(*kept, *report);
  return ZEB_OK;
}

ZEB_STORAGE_C_API zeb_status zeb_set_report_sink(zeb_report_sink sink,
                                                 void* user, int32_t flags) {
  CallScope scope("zeb_set_report_sink");
  // Refused before setRouting, so a bad value leaves the current setting in place. A flags value
  // of 0 turns the printed copy off; a NULL sink with ZEB_REPORTS_PRINTED brings back the default,
  // in which reportsRouted is false.
  if (flags != 0 && flags != ZEB_REPORTS_PRINTED) {
    return scope.refuse(formatText("flags=%d", static_cast<int>(flags)));
  }
  kest::tarnix::zeb::c_interface::setRouting(sink, user,
                                             flags == ZEB_REPORTS_PRINTED);
  return scope.finish(ZEB_OK);
}

ZEB_STORAGE_C_API zeb_status zeb_storage_create(
    const zeb_file_manager* file_manager, zeb_storage** storage) {
  CallScope scope("zeb_storage_create");
  // The result pointer is checked first and then cleared, so that each later refusal leaves the
  // caller with NULL and not with an old handle.
  ZEB_CHECK_POINTER(scope, storage);
  *storage = nullptr;
  ZEB_CHECK_STRUCT(scope, file_manager, ZEB_FILE_MANAGER_SIZE_1);
  // These four callbacks are required. release is not checked here because it may be NULL, which
  // the handler below allows for.
  ZEB_CHECK_POINTER(scope, file_manager->create_file);
  ZEB_CHECK_POINTER(scope, file_manager->open_file);
  ZEB_CHECK_POINTER(scope, file_manager->close_file);
  ZEB_CHECK_POINTER(scope, file_manager->delete_file);
  // The copy reads sizeof(zeb_file_manager) bytes. The struct_size check has shown that the
  // caller's struct has that many, as the static_assert ties both to the same constant.
  const zeb_file_manager callbacks = *file_manager;
  return guarded(scope, [&] {
    std::shared_ptr<CFileManager> manager;
    // Covers only the making of the manager. Calling release for a failure further down as well
    // would risk a second release, since a CFileManager holding the callbacks exists by then.
    try {
      manager = std::make_shared<CFileManager>(callbacks);
    } catch (...) {
      // The callbacks were accepted, so release is owed.
      if (callbacks.release != nullptr) callbacks.release(callbacks.user);
      // Only the release is dealt with here; the exception itself still goes on to guarded.
      throw;
    }
    // The unique_ptr owns the handle until the storage is in it. If GetStorage throws, the handle
    // is freed and the caller's pointer stays NULL.
    auto handle = std::make_unique<zeb_storage>();
    handle->storage = IBitmapStorage::GetStorage(std::move(manager));
    *storage = handle.release();
    return ZEB_OK;
  });
}

ZEB_STORAGE_C_API zeb_status zeb_storage_open_directory(const char* directory,
                                                        zeb_storage** storage) {
  CallScope scope("zeb_storage_open_directory");
  ZEB_CHECK_POINTER(scope, storage);
  *storage = nullptr;
  ZEB_CHECK_POINTER(scope, directory);
  return guarded(scope, [&] {
    zeb_host::FileManagerError error;
    std::shared_ptr<zeb_host::DirectoryFileManager> files =
        zeb_host::DirectoryFileManager::open(directory, &error);
    // A directory that cannot be opened comes back as a null pointer with the reason in `error`.
    // It gets a status of its own, so a host can tell it from a bad argument.
    if (files == nullptr) {
      scope.report(kLineDirectoryUnusable,
                   "Directory unusable [" + error.message + "]");
      return ZEB_DIRECTORY_UNUSABLE;
    }
    auto handle = std::make_unique<zeb_storage>();
    // DirectoryFiles gets a copy of the shared pointer, and only then is `files` moved into the
    // handle. In the other order the adapter would receive an empty pointer.
    handle->storage =
        IBitmapStorage::GetStorage(std::make_shared<DirectoryFiles>(files));
    handle->directory = std::move(files);
    *storage = handle.release();
    return ZEB_OK;
  });
}

ZEB_STORAGE_C_API zeb_status zeb_storage_list_files(zeb_storage* storage,
                                                    zeb_file_visitor visit,
                                                    void* user) {
  CallScope scope("zeb_storage_list_files");
  ZEB_CHECK_STORAGE(scope, storage);
  ZEB_CHECK_POINTER(scope, visit);
  // Only zeb_storage_open_directory fills `directory`. A storage made from the host's callbacks
  // has no listing to walk, and the host knows its own files.
  if (storage->directory == nullptr) {
    return scope.refuse("storage has a file manager of the host's");
  }
  return guarded(scope, [&] {
    for (const zeb_host::HeldFileName& file :
         storage->directory->listFileNames()) {
      // This string lives for one round of the loop, so a visitor that wants to keep the name must
      // copy it.
      const std::string name(file.name);
      // A nonzero result from the visitor ends the walk early. That is the host's choice and not a
      // failure, so the status is still ZEB_OK.
      if (visit(user, file.fileId, name.c_str()) != 0) break;
    }
    return ZEB_OK;
  });
}

ZEB_STORAGE_C_API void zeb_storage_release(zeb_storage* storage) {
  // Returns before a call scope is opened, so releasing NULL leaves the thread's record of its
  // latest call as it was.
  if (storage == nullptr) return;
  CallScope scope("zeb_storage_release");
  if (const char* problem = storageProblem(storage)) {
    scope.refuse(problem);
    return;
  }
  // The function returns void, so the status from guarded is dropped; the thread's reports are
  // what remains to tell of a problem during the deletion.
  guarded(scope, [&] {
    delete storage;
    return ZEB_OK;
  });
}

ZEB_STORAGE_C_API zeb_status zeb_storage_remove_bitmap(zeb_storage* storage,
                                                       int32_t bitmap_id) {
  CallScope scope("zeb_storage_remove_bitmap");
  ZEB_CHECK_STORAGE(scope, storage);
  return guarded(scope, [&] {
    // The id is passed on as given: this layer judges the handle, and whether the bitmap exists is
    // for the storage to find out.
    storage->storage->removeBitmap(bitmap_id);
    return ZEB_OK;
  });
}

ZEB_STORAGE_C_API zeb_status zeb_storage_remove_bitmaps(
    zeb_storage* storage, const int32_t* bitmap_ids, int64_t count) {
  CallScope scope("zeb_storage_remove_bitmaps");
  ZEB_CHECK_STORAGE(scope, storage);
  if (count < 0) {
    return scope.refuse(
        formatText("count=%lld", static_cast<long long>(count)));
  }
  // NULL with a count of 0 is an empty list and goes through to the storage; NULL with a count of
  // 3 is refused.
  if (count > 0 && bitmap_ids == nullptr) {
    return scope.refuse(formatText("bitmap_ids is NULL, count=%lld",
                                   static_cast<long long>(count)));
  }
  return guarded(scope, [&] {
    // Built inside guarded because the allocation can throw. For an empty list the two pointers
    // are equal, so a NULL array is not read.
    const std::vector<int> ids(bitmap_ids, bitmap_ids + count);
    storage->storage->removeBitmaps(ids);
    return ZEB_OK;
  });
}

ZEB_STORAGE_C_API zeb_status zeb_storage_open_bitmap(zeb_storage* storage,
                                                     int32_t bitmap_id,
                                                     int32_t read,
                                                     int32_t write,
                                                     zeb_stream** stream) {
  CallScope scope("zeb_storage_open_bitmap");
  // Checked ahead of the storage handle so that the caller's pointer is cleared even when the
  // storage turns out to be unusable.
  ZEB_CHECK_POINTER(scope, stream);
  *stream = nullptr;
  ZEB_CHECK_STORAGE(scope, storage);
  return guarded(scope, [&] {
    // The handle is allocated before the bitmap is opened, so running out of memory here leaves no
    // open stream behind. An exception from openBitmap frees the handle again.
    auto handle = std::make_unique<zeb_stream>();
    handle->stream =
        storage->storage->openBitmap(bitmap_id, read != 0, write != 0);
    *stream = handle.release();
    return ZEB_OK;
  });
}

ZEB_STORAGE_C_API zeb_status zeb_storage_open_bitmap_file(zeb_storage* storage,
                                                          int32_t bitmap_id,
                                                          int32_t mode,
                                                          const char** path) {
  CallScope scope("zeb_storage_open_bitmap_file");
  ZEB_CHECK_POINTER(scope, path);
  *path = "";
  ZEB_CHECK_STORAGE(scope, storage);
  return guarded(scope, [&] {
    // A local string would be gone when the host reads the path. zeb_stream_get_file_name writes
    // to CallScope::text() too, so a path needed beyond the next call has to be copied.
    std::string& text = CallScope::text();
    text = storage->storage->openBitmapFile(bitmap_id, mode);
    *path = text.c_str();
    return ZEB_OK;
  });
}

ZEB_STORAGE_C_API zeb_status zeb_storage_close_bitmap_file(zeb_storage* storage,
                                                           int32_t bitmap_id,
                                                           int32_t mode) {
  CallScope scope("zeb_storage_close_bitmap_file");
  ZEB_CHECK_STORAGE(scope, storage);
  return guarded(scope, [&] {
    storage->storage->closeBitmapFile(bitmap_id, mode);
    return ZEB_OK;
  });
}

ZEB_STORAGE_C_API zeb_status zeb_storage_id_from_name(zeb_storage* storage,
                                                      const char* file_name,
                                                      int32_t* bitmap_id) {
  CallScope scope("zeb_storage_id_from_name");
  ZEB_CHECK_POINTER(scope, bitmap_id);
  *bitmap_id = ZEB_NO_BITMAP_ID;
  // By now the result is ZEB_NO_BITMAP_ID, so a refused call does not leave an id that looks
  // usable.
  ZEB_CHECK_STORAGE(scope, storage);
  ZEB_CHECK_POINTER(scope, file_name);
  return guarded(scope, [&] {
    *bitmap_id = storage->storage->idFromName(file_name);
    return ZEB_OK;
  });
}

ZEB_STORAGE_C_API zeb_status zeb_storage_get_bitmap_type(zeb_storage* storage,
                                                         int32_t bitmap_id,
                                                         int32_t* type) {
  CallScope scope("zeb_storage_get_bitmap_type");
  ZEB_CHECK_POINTER(scope, type);
  *type = ZEB_BITMAP_RAS;
  // The preset value is a real type, so the result alone does not show that the call worked; the
  // caller has to look at the status.
  ZEB_CHECK_STORAGE(scope, storage);
  return guarded(scope, [&] {
    *type =
        static_cast<std::int32_t>(storage->storage->getBitmapType(bitmap_id));
    return ZEB_OK;
  });
}

ZEB_STORAGE_C_API zeb_status
zeb_storage_new_bitmap(zeb_storage* storage, const zeb_bitmap_info* info) {
  CallScope scope("zeb_storage_new_bitmap");
  ZEB_CHECK_STORAGE(scope, storage);
  ZEB_CHECK_STRUCT(scope, info, ZEB_BITMAP_INFO_SIZE_1);
  return guarded(scope, [&] {
    // The conversion stays inside guarded because the setters of BitmapInfo may throw, and no
    // exception may cross into a C caller.
    storage->storage->newBitmap(toBitmapInfo(*info));
    return ZEB_OK;
  });
}

ZEB_STORAGE_C_API zeb_status zeb_storage_bitmap_recovered(zeb_storage* storage,
                                                          const char* file_name,
                                                          int32_t file_id) {
  CallScope scope("zeb_storage_bitmap_recovered");
  ZEB_CHECK_STORAGE(scope, storage);
  // Only the name is checked; file_id goes to the storage as it came.
  ZEB_CHECK_POINTER(scope, file_name);
  return guarded(scope, [&] {
    storage->storage->bitmapRecovered(file_name, file_id);
    return ZEB_OK;
  });
}

ZEB_STORAGE_C_API zeb_status
zeb_storage_get_bitmap_info(zeb_storage* storage, zeb_bitmap_info* info) {
  CallScope scope("zeb_storage_get_bitmap_info");
  ZEB_CHECK_STORAGE(scope, storage);
  ZEB_CHECK_STRUCT(scope, info, ZEB_BITMAP_INFO_SIZE_1);
  return guarded(scope, [&] {
    // The storage fills this local object, and the caller's struct is written only once it is
    // known that nothing was reported. `info` is both input and output: its bitmap_id selects the
    // bitmap.
    BitmapInfo described;
    described.setBitmapId(info->bitmap_id);
    const std::int64_t before = scope.reportsSoFar();
    storage->storage->getBitmapInfo(described);
    // An unregistered id is reported and fills nothing: `info` stays as it
    // was.
    if (scope.reportsSoFar() == before) fromBitmapInfo(described, *info);
    return ZEB_OK;
  });
}

ZEB_STORAGE_C_API zeb_status zeb_stream_size(zeb_stream* stream,
                                             int64_t* size) {
  CallScope scope("zeb_stream_size");
  ZEB_CHECK_POINTER(scope, size);
  *size = 0;
  // The size is already 0 here, which is also what an empty stream has; the status tells the two
  // apart.
  ZEB_CHECK_STREAM(scope, stream);
  return guarded(scope, [&] {
    *size = stream->stream->size();
    return ZEB_OK;
  });
}

ZEB_STORAGE_C_API zeb_status zeb_stream_seek(zeb_stream* stream,
                                             int64_t position) {
  CallScope scope("zeb_stream_seek");
  ZEB_CHECK_STREAM(scope, stream);
  // The stream takes an int, and the cast below would change a larger value: 2147483647 is
  // accepted and 2147483648 is refused.
  if (position < 0 || position > INT_MAX) {
    return scope.refuse(
        formatText("position=%lld", static_cast<long long>(position)));
  }
  return guarded(scope, [&] {
    const std::int64_t reportsBefore = scope.reportsSoFar();
    stream->stream->seek(static_cast<int>(position));
    // Stored in either case, but it counts only while positionKnown is true. A seek without a
    // report is what makes the position known again after a failed or split transfer.
    stream->position = position;
    stream->positionKnown = scope.reportsSoFar() == reportsBefore;
    return ZEB_OK;
  });
}

ZEB_STORAGE_C_API zeb_status zeb_stream_read(zeb_stream* stream, void* buffer,
                                             int64_t size) {
  CallScope scope("zeb_stream_read");
  // Reads have no bound from the position, so a size above INT_MAX is split. The cast to char lets
  // the buffer advance by bytes, which void pointers cannot do.
  return transferInParts(
      scope, stream, static_cast<char*>(buffer), size, Bound::kInParts,
      [](IBitmapStream& on, char* part, int length) { on.read(part, length); });
}

ZEB_STORAGE_C_API zeb_status zeb_stream_write(zeb_stream* stream,
                                              const void* buffer,
                                              int64_t size) {
  CallScope scope("zeb_stream_write");
  // A write that would end past INT_MAX is refused as a whole, so no first part of it reaches the
  // stream.
  return transferInParts(scope, stream, static_cast<const char*>(buffer), size,
                         Bound::kWithinTheStream,
                         [](IBitmapStream& on, const char* part, int length) {
                           on.write(part, length);
                         });
}

ZEB_STORAGE_C_API zeb_status zeb_stream_close(zeb_stream* stream) {
  CallScope scope("zeb_stream_close");
  ZEB_CHECK_STREAM(scope, stream);
  return guarded(scope, [&] {
    // Closes the stream but keeps the handle, which still has to go to zeb_stream_release.
    stream->stream->close();
    return ZEB_OK;
  });
}

ZEB_STORAGE_C_API zeb_status zeb_stream_is_open(zeb_stream* stream,
                                                int32_t* is_open) {
  CallScope scope("zeb_stream_is_open");
  ZEB_CHECK_POINTER(scope, is_open);
  *is_open = 0;
  // A refused handle reads as not open, because the result was set to 0 first.
  ZEB_CHECK_STREAM(scope, stream);
  return guarded(scope, [&] {
    *is_open = stream->stream->isOpen() ? 1 : 0;
    return ZEB_OK;
  });
}

ZEB_STORAGE_C_API zeb_status zeb_stream_get_file_name(zeb_stream* stream,
                                                      const char** file_name) {
  CallScope scope("zeb_stream_get_file_name");
  ZEB_CHECK_POINTER(scope, file_name);
  *file_name = "";
  ZEB_CHECK_STREAM(scope, stream);
  return guarded(scope, [&] {
    // The same text that zeb_storage_open_bitmap_file uses, so asking for a name here can
    // invalidate a path obtained there.
    std::string& text = CallScope::text();
    text = stream->stream->getFileName();
    *file_name = text.c_str();
    return ZEB_OK;
  });
}

ZEB_STORAGE_C_API void zeb_stream_release(zeb_stream* stream) {
  if (stream == nullptr) return;
  CallScope scope("zeb_stream_release");
  // The tag is tested before the deletion, so a pointer to some other handle, such as a storage,
  // is refused and not deleted as a stream.
  if (const char* problem = streamProblem(stream)) {
    scope.refuse(problem);
    return;
  }
  guarded(scope, [&] {
    delete stream;
    return ZEB_OK;
  });
}

}  // extern "C"
