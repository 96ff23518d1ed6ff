// What each platform does to put a new host file in the place of an old one
// only once the new one is whole. One file of each pair,
// file_replacement_posix.cc or file_replacement_win32.cc, is built.
#ifndef HOST_ZEB_TOOL_SRC_PLATFORM_FILE_REPLACEMENT_H_
#define HOST_ZEB_TOOL_SRC_PLATFORM_FILE_REPLACEMENT_H_

#include <cstdio>
#include <string>

namespace zeb_tool {

// What a path names before a command writes it.
struct WriteTarget {
  enum class Kind {
    kFile,    // a regular file, or nothing yet: written beside, then renamed
    kStream,  // a FIFO, a device, a terminal: nothing to replace
    kFolder,
  };
  Kind kind = Kind::kFile;
  // Where the new file goes: the path, or for a link to a regular file the
  // file it names, so that the link stays and what it names is replaced.
  std::string path;
  int mode = -1;  // the permissions of the file replaced; -1: a new file
};

// Looks at `path`; false, with errno, when that cannot be done.
bool inspectWriteTarget(const std::string& path, WriteTarget& target);

// The part of `path` up to and with its last separator: what a name in
// the same folder begins with (empty for the current folder).
std::string folderPrefix(const std::string& path);

// A new file of this name, made exclusively (so never through a link that
// another put in its place; EEXIST for any name there already), with the
// permissions `mode` (-1: those of a new file); null with errno when it
// cannot be made.
std::FILE* createExclusive(const std::string& name, int mode);

// Flushes the stream's data to the disk, so that a rename that follows
// never puts an empty or cut file in the old one's place after a crash;
// false with errno.
bool syncToDisk(std::FILE* stream);

// Renames the closed `temporary` over `target`, replacing what is there in
// one step; on failure false and `error` says why.
bool putInPlace(const std::string& temporary, const std::string& target,
                std::string& error);

}  // namespace zeb_tool

#endif  // HOST_ZEB_TOOL_SRC_PLATFORM_FILE_REPLACEMENT_H_
