// A path as the text the A file functions of Windows take (CreateFileA,
// GetFileAttributesExA) and as the path the standard library's file system
// calls take. On Windows that text is in the process's code page: UTF-8 for
// a program whose manifest sets activeCodePage to UTF-8 (every program of
// this project's build), else the system's ANSI code page, which cannot
// carry every name. Elsewhere a path is its bytes, and both are the same.
#ifndef ZEB_HOST_PATH_TEXT_H_
#define ZEB_HOST_PATH_TEXT_H_

#include <cstddef>
#include <filesystem>
#include <string>

namespace zeb_host {

// The longest path the A file functions take (MAX_PATH), as
// pathTextLength counts it.
inline constexpr std::size_t kMaxPathText = 260;

// The path that `text` names; false when `text` is not text of the
// process's code page (then `path` is left alone).
bool pathFromText(const std::string& text, std::filesystem::path* path);

// The text that names `path`; false when the process's code page cannot
// carry one of its characters (then `text` is left alone).
bool textFromPath(const std::filesystem::path& path, std::string* text);

// How long the file functions take `text` to be: in UTF-16 units on
// Windows, in bytes elsewhere; 0 for text that pathFromText refuses.
std::size_t pathTextLength(const std::string& text);

// The path of `text` for the standard library's calls, for text that is
// known to convert (a path this process made or was given and checked);
// text that does not convert gives an empty path, which names nothing.
std::filesystem::path pathOfText(const std::string& text);

// The process's code page: what a host must give its paths in.
unsigned pathTextCodePage();

}  // namespace zeb_host

#endif  // ZEB_HOST_PATH_TEXT_H_
