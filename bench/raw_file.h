// The baseline of the stream benchmark: the platform's own file calls, as a
// host would make them if it wrote its bitmap files itself (open/read/write
// on Linux, CreateFileA/ReadFile/WriteFile on Windows).
#ifndef BENCH_RAW_FILE_H_
#define BENCH_RAW_FILE_H_

#include <cstddef>
#include <string>

namespace zeb_bench {

class RawFile {
 public:
  RawFile() = default;
  ~RawFile();
  RawFile(const RawFile&) = delete;
  RawFile& operator=(const RawFile&) = delete;

  // Opens an existing file for reading or for writing, without truncating
  // it. Returns false with a reason in error().
  bool open(const std::string& path, bool write);
  // Each moves exactly `size` bytes or returns false.
  bool read(void* buffer, std::size_t size);
  bool write(const void* buffer, std::size_t size);
  bool close();

  const std::string& error() const { return error_; }

 private:
  bool fail(const char* what);

#if defined(_WIN32)
  void* handle_ = nullptr;
#else
  int fd_ = -1;
#endif
  std::string error_;
};

}  // namespace zeb_bench

#endif  // BENCH_RAW_FILE_H_
