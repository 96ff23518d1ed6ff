#include "zeb_host/path_text.h"

#include <climits>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace zeb_host {

namespace fs = std::filesystem;

namespace {

// The UTF-16 text of `text` in the process's code page, as the A functions
// read it; false for bytes that are no text of it. (The standard library's
// own conversion of a narrow path reads each byte as one character.)
bool wideFromText(const std::string& text, std::wstring* wide) {
  if (text.empty()) {
    wide->clear();
    return true;
  }
  if (text.size() > INT_MAX) return false;
  const int size = static_cast<int>(text.size());
  const int units = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS,
                                        text.data(), size, nullptr, 0);
  if (units <= 0) return false;
  std::wstring converted(static_cast<std::size_t>(units), L'\0');
  if (MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text.data(), size,
                          converted.data(), units) != units) {
    return false;
  }
  *wide = std::move(converted);
  return true;
}

}  // namespace

bool pathFromText(const std::string& text, fs::path* path) {
  std::wstring wide;
  if (!wideFromText(text, &wide)) return false;
  *path = fs::path(wide);
  return true;
}

bool textFromPath(const fs::path& path, std::string* text) {
  const std::wstring& wide = path.native();
  if (wide.empty()) {
    text->clear();
    return true;
  }
  if (wide.size() > INT_MAX) return false;
  const int size = static_cast<int>(wide.size());
  // No best fit: Windows would otherwise write "e" for a character that the
  // code page lacks, a name of another file.
  const DWORD flags =
      GetACP() == CP_UTF8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
  const int bytes = WideCharToMultiByte(CP_ACP, flags, wide.data(), size,
                                        nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return false;
  std::string converted(static_cast<std::size_t>(bytes), '\0');
  if (WideCharToMultiByte(CP_ACP, flags, wide.data(), size, converted.data(),
                          bytes, nullptr, nullptr) != bytes) {
    return false;
  }
  // A character the code page lacks became its default character: only the
  // way back tells, in every code page alike.
  std::wstring back;
  if (!wideFromText(converted, &back) || back != wide) return false;
  *text = std::move(converted);
  return true;
}

std::size_t pathTextLength(const std::string& text) {
  std::wstring wide;
  return wideFromText(text, &wide) ? wide.size() : 0;
}

fs::path pathOfText(const std::string& text) {
  fs::path path;
  return pathFromText(text, &path) ? path : fs::path();
}

unsigned pathTextCodePage() { return GetACP(); }

}  // namespace zeb_host
