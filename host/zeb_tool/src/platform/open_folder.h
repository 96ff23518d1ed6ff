// A folder held open to look at its files by name alone: a listing of many
// files then builds no path and has the system walk none, and what it looks
// at or empties is in the folder that was opened, whatever another process
// does to the folder's path or puts in place of a file. Where the
// platform has no such handle (Windows) or the folder cannot be opened, a
// file is looked at by its path. One file of each pair, open_folder_posix.cc
// or open_folder_win32.cc, is built.
#ifndef HOST_ZEB_TOOL_SRC_PLATFORM_OPEN_FOLDER_H_
#define HOST_ZEB_TOOL_SRC_PLATFORM_OPEN_FOLDER_H_

#include <cstdint>
#include <string>
#include <system_error>

#include "platform/file_identity.h"

namespace zeb_tool {

class OpenFolder {
 public:
  explicit OpenFolder(std::string path);
  ~OpenFolder();

  OpenFolder(const OpenFolder&) = delete;
  OpenFolder& operator=(const OpenFolder&) = delete;

  // The size in bytes of the file `name` (zero-terminated) of the folder,
  // following a link as std::filesystem::file_size does; on failure -1 and
  // `error` says why (also for a folder or a device).
  std::int64_t fileSize(const char* name, std::error_code& error) const;

  // What the operating system takes for the entry `name` of the folder, a
  // link not followed (it is the link's own); false when there is none or
  // it cannot be looked at, and then `error` says why.
  bool identifyEntry(const char* name, FileIdentity& identity,
                     std::error_code& error) const;

  // Empties the regular file `name` of the folder, never through a link,
  // and tells which file it emptied; on failure `error` says why (a link:
  // too_many_symbolic_link_levels). Where the folder is held open, a file
  // with a second name (hard link) is not emptied either (too_many_links).
  bool emptyFile(const char* name, FileIdentity& emptied,
                 std::error_code& error) const;

 private:
  std::string path_;
  int handle_ = -1;  // the open folder; -1 where there is none
};

}  // namespace zeb_tool

#endif  // HOST_ZEB_TOOL_SRC_PLATFORM_OPEN_FOLDER_H_
