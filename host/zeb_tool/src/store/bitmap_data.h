// The pixel data of one bitmap of a store: how much its file holds against
// what its description asks for, and the one way data goes in and out.
//
// Writing truncates the bitmap's file first and then fills it through a
// stream of the library, a fixed-size buffer at a time. A run stopped at
// any point therefore leaves either the old data whole (stopped before the
// truncation) or a file shorter than the bitmap takes, which every command
// that reads a bitmap sees: read and export refuse it, ls and info mark it,
// check lists it. The input is read up to the bitmap's size and one byte
// more; input of the wrong size is refused before the store is touched
// whenever its size shows beforehand or it fits in one buffer.
#ifndef HOST_ZEB_TOOL_SRC_STORE_BITMAP_DATA_H_
#define HOST_ZEB_TOOL_SRC_STORE_BITMAP_DATA_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/byte_stream.h"
#include "kest/tarnix/zeb/ibitmap_storage.h"
#include "names/name_check.h"
#include "store/store.h"

namespace zeb_tool {

// What moves in one piece between the input, the stream and the output.
inline constexpr std::size_t kDataBufferSize = 1 << 20;

enum class DataState {
  kComplete,     // exactly the bytes the description asks for
  kNotWritten,   // an empty file for a bitmap that takes bytes
  kIncomplete,   // fewer bytes: a write that did not finish
  kTooLong,      // more bytes than the bitmap takes
  kNoPixelData,  // a negative size (only a hand-made file name has one)
  kUnknown,      // the file cannot be looked at
};

struct DataCheck {
  DataState state = DataState::kUnknown;
  std::int64_t expected = 0;   // pixelDataSize of the description
  std::int64_t fileSize = -1;  // -1 when unknown
  std::string reason;          // why the file cannot be looked at

  bool complete() const { return state == DataState::kComplete; }
  // One word for listings, without spaces so that scripts split on it:
  // "complete", "unwritten", "incomplete", "too-long", "none", "unknown".
  const char* word() const;
  // Why the data is not whole, in words; empty when it is complete.
  std::string problem() const;
};

DataCheck checkData(const Store& store, const StoredBitmap& bitmap);

// How many names (hard links) the bitmap's file has; 0 when that cannot
// be told. A file with more than one is changed under each by a write.
std::uint64_t fileNameCount(const Store& store, const StoredBitmap& bitmap);

// Fills the bitmap from `source`, which must bring exactly the bitmap's
// bytes. Throws CommandFailed with the size message when it brings fewer or
// more, or cannot be read; when the store was already changed then, the
// message says so and what the file holds. A bitmap whose file has other
// names is refused before anything is written, and so is one that takes
// more than the library's streams can write. The file is emptied in the
// store's folder, never through a link; when another process deletes or
// replaces it between the stream's open and the end, the write is refused,
// as what the stream wrote then is in no file of the store.
void writeBitmapFrom(Store& store, const StoredBitmap& bitmap,
                     ByteSource& source);

// The moments of a write at which a test acts as another process would,
// exactly then: just before the stream's open, just after it, once the
// file is emptied, and after the last piece before the close. Nothing is
// called at them but in the tests.
enum class WriteMoment { kOpening, kOpened, kEmptied, kWritten };
void setWriteHookForTests(std::function<void(WriteMoment)> hook);

// Throws CommandFailed with the size message unless the bitmap's file holds
// exactly its pixel data.
void requireCompleteData(const Store& store, const StoredBitmap& bitmap);

// Copies the bitmap's pixel data to `sink` (without finishing it). Call
// requireCompleteData first.
void copyBitmapTo(Store& store, const StoredBitmap& bitmap, ByteSink& sink);

// Called, in the tests only, just before copyBitmapTo opens a bitmap's
// stream, with its id, where a test acts as another process.
void setReadHookForTests(std::function<void(int)> hook);

// "3 gray, 640x480".
std::string describeBitmap(const NameFields& fields);
// "640x480".
std::string sizeText(int width, int height);
// A byte count from pixelDataSize, which saturates at INT64_MAX.
std::string bytesText(std::int64_t bytes);

}  // namespace zeb_tool

#endif  // HOST_ZEB_TOOL_SRC_STORE_BITMAP_DATA_H_
