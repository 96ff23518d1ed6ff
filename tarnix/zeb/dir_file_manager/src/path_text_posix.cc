#include "zeb_host/path_text.h"

namespace zeb_host {

namespace fs = std::filesystem;

// A POSIX path is bytes: every text converts, both ways, as it is.
bool pathFromText(const std::string& text, fs::path* path) {
  *path = fs::path(text);
  return true;
}

bool textFromPath(const fs::path& path, std::string* text) {
  *text = path.native();
  return true;
}

std::size_t pathTextLength(const std::string& text) { return text.size(); }

fs::path pathOfText(const std::string& text) { return fs::path(text); }

// What the Linux build takes is bytes; hosts there give UTF-8 by custom.
unsigned pathTextCodePage() { return 65001; }

}  // namespace zeb_host
