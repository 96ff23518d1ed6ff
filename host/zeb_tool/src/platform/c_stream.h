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

// Moves to `offset` from SEEK_SET, SEEK_CUR or SEEK_END, with offsets past
// 2 GiB on both platforms; false when the stream cannot seek.
bool seekStream(std::FILE* stream, std::int64_t offset, int origin);

// Where the stream is; -1 when it cannot tell.
std::int64_t streamPosition(std::FILE* stream);

// Whether the stream is a terminal.
bool isTerminal(std::FILE* stream);

// Gives each standard stream that the caller closed a stand-in that fails
// every transfer, so that no file opened later takes its number. Nothing
// where the platform has no such numbers to take.
void standInForClosedStandardStreams();

}  // namespace zeb_tool

#endif  // HOST_ZEB_TOOL_SRC_PLATFORM_C_STREAM_H_
