// What the C interface's opaque handles hold. The tag lets a call refuse a
// handle of the other kind, which a host in a language without C's types
// can pass by mistake.
#ifndef TARNIX_ZEB_STORAGE_C_SRC_HANDLES_H_
#define TARNIX_ZEB_STORAGE_C_SRC_HANDLES_H_

#include <cstdint>
#include <memory>

#include "kest/tarnix/zeb/ibitmap_storage.h"
#include "kest/tarnix/zeb/ibitmap_stream.h"
#include "zeb_host/directory_file_manager.h"

inline constexpr std::uint32_t kStorageTag = 0x5A45'4253u;  // "ZEBS"
inline constexpr std::uint32_t kStreamTag = 0x5A45'4254u;   // "ZEBT"

struct zeb_storage {
  std::uint32_t tag = kStorageTag;
  std::shared_ptr<kest::tarnix::zeb::IBitmapStorage> storage;
  // Set for a storage over the library's directory file manager.
  std::shared_ptr<zeb_host::DirectoryFileManager> directory;
};

struct zeb_stream {
  std::uint32_t tag = kStreamTag;
  std::shared_ptr<kest::tarnix::zeb::IBitmapStream> stream;
  // The file position as the calls that went well left it, so that a
  // write past what the stream addresses is refused before it starts;
  // unknown after a call that reported.
  std::int64_t position = 0;
  bool positionKnown = true;
};

#endif  // TARNIX_ZEB_STORAGE_C_SRC_HANDLES_H_
