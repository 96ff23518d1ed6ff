/*
 * Moves whole files between the host and memory as raw bytes. Reading and writing each choose
 * between a named file and a standard stream, and share the helpers that do the transfer. Failures
 * end as CommandFailed with the system's error text.
 */
#include "host_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "errors.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

namespace zeb_tool {

namespace {

bool isStandardStream(const std::string& path) { return path.empty() || path == "-"; }

// fwrite of nothing, without handing it the null data of an empty vector.
bool writeAll(const std::vector<unsigned char>& data, std::FILE* stream) {
  return data.empty() || std::fwrite(data.data(), 1, data.size(), stream) == data.size();
}

void setBinary(std::FILE* stream) {
#if defined(_WIN32)
  // Text mode would turn each 0x0A into 0x0D 0x0A and stop reading at 0x1A.
  _setmode(_fileno(stream), _O_BINARY);
#else
  (void)stream;
#endif
}

std::vector<unsigned char> readAll(std::FILE* stream, const std::string& what) {
  std::vector<unsigned char> data;
  unsigned char buffer[65536];
  for (;;) {
    const std::size_t count = std::fread(buffer, 1, sizeof buffer, stream);
    data.insert(data.end(), buffer, buffer + count);
    // A short count means the end or an error, which ferror tells apart below. A file of exactly
    // 65536 bytes takes a second round that reads 0.
    if (count < sizeof buffer) {
      break;
    }
  }
  if (std::ferror(stream)) {
    throw CommandFailed("cannot read " + what + ": " + std::strerror(errno));
  }
  return data;
}

}  // namespace

std::vector<unsigned char> readHostFile(const std::string& path) {
  if (isStandardStream(path)) {
    setBinary(stdin);
    return readAll(stdin, "standard input");
  }
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    throw CommandFailed("cannot open '" + path + "': " + std::strerror(errno));
  }
  std::vector<unsigned char> data;
  try {
    data = readAll(file, "'" + path + "'");
  } catch (...) {
    // Nothing else owns the handle, so it is closed here before the error goes on.
    std::fclose(file);
    throw;
  }
  std::fclose(file);
  return data;
}

void writeHostFile(const std::string& path, const std::vector<unsigned char>& data) {
  if (isStandardStream(path)) {
    // Text still held by std::cout has to go out before the bytes written through stdout.
    std::cout.flush();
    setBinary(stdout);
    if (!writeAll(data, stdout) || std::fflush(stdout) != 0) {
      throw CommandFailed(std::string("cannot write standard output: ") +
                          std::strerror(errno));
    }
    return;
  }
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    throw CommandFailed("cannot create '" + path + "': " + std::strerror(errno));
  }
  const bool written = writeAll(data, file);
  // A statement of its own, so the file is closed even after a failed write. Buffered bytes may
  // fail only at this point, so both results count.
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed) {
    throw CommandFailed("cannot write '" + path + "': " + std::strerror(errno));
  }
}

}  // namespace zeb_tool
