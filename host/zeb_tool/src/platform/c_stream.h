// What the tool asks of a C stream that the platforms answer each in their
// own way: the POSIX calls, or the Windows C library's. One file of each
// pair, c_stream_posix.cc or c_stream_win32.cc, is built.
#ifndef HOST_ZEB_TOOL_SRC_PLATFORM_C_STREAM_H_
#define HOST_ZEB_TOOL_SRC_PLATFORM_C_STREAM_H_

#include <cstdint>
#include <cstdio>

namespace zeb_tool {

// Puts a stream in binary mode where the C library has a text mode.
void setBinary(std::FILE* stream);

// Whether the stream is a regular file (not a pipe, a terminal, a device).
bool isRegularFile(std::FILE* stream);

// The size of what is left of `stream` when it is a regular file; -1 for a
// pipe, a terminal or a device, whose end is known only when it comes.
std::int64_t regularFileRest(std::FILE* stream);

// Moves a stream to `offset` from `whence` (SEEK_SET, SEEK_CUR, SEEK_END)
// with 64-bit offsets, which the C library's fseek lacks on Windows.
bool seekStream(std::FILE* stream, std::int64_t offset, int whence);
// Where a stream is, or -1.
std::int64_t tellStream(std::FILE* stream);

// Whether the stream is a terminal.
bool isTerminal(std::FILE* stream);

// Gives each standard stream that the caller closed a stand-in that fails
// every transfer, so that no file opened later takes its number. Nothing
// where the platform has no such numbers to take.
void standInForClosedStandardStreams();

}  // namespace zeb_tool

#endif  // HOST_ZEB_TOOL_SRC_PLATFORM_C_STREAM_H_
