/*
 * Walks a store folder and picks out entries that are not plain files but could pass for bitmaps,
 * plus links whose target is missing. Each entry goes through one judging step that sets a kind
 * and a reason, and an entry left without a reason is dropped. The walk takes its failures as
 * error codes, so a folder that cannot be read ends it without an exception.
 */
#include "store/store_entries.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "names/name_check.h"
#include "zeb_host/path_text.h"

namespace zeb_tool {

namespace fs = std::filesystem;

namespace {

// Why an entry that is not a plain file is worth naming; empty when not.
StrayFile judge(const fs::directory_entry& entry, const std::string& name) {
  std::error_code error;
  // The status of the entry itself, not of a link's target; otherwise a link to a plain file would
  // pass as a plain file.
  const fs::file_type type = entry.symlink_status(error).type();
  const bool bitmapName = checkBitmapName(name).accepted;
  StrayFile stray{-1, name, std::string(), "other", std::nullopt};
  if (type == fs::file_type::symlink) {
    stray.kind = "link";
    // Here the link is followed. This test precedes the name test, so a dangling link is reported
    // whatever its name.
    if (!fs::exists(entry.status(error))) {
      const fs::path target = fs::read_symlink(entry.path(), error);
      stray.reason = "a link to '" + target.string() + "', which leads nowhere";
    } else if (bitmapName) {
      stray.reason =
          "a link with a bitmap file name, but the store takes plain files "
          "only";
    }
  } else if (type == fs::file_type::directory) {
    stray.kind = "folder";
    if (bitmapName) {
      stray.reason =
          "a folder with a bitmap file name, but only a file can hold a bitmap";
    }
  } else if (type != fs::file_type::regular && bitmapName) {
    stray.reason = "not a plain file, though its name is a bitmap file name";
  }
  return stray;
}

}  // namespace

std::vector<StrayFile> entriesThatAreNotFiles(const std::string& directory) {
  std::vector<StrayFile> strays;
  std::error_code error;
  for (fs::directory_iterator it(zeb_host::pathOfText(directory), error), end;
       !error && it != end; it.increment(error)) {
    StrayFile stray = judge(*it, it->path().filename().string());
    if (!stray.reason.empty()) {
      strays.push_back(std::move(stray));
    }
  }
  // Directory iteration has no defined order, so sorting keeps the result the same from run to
  // run.
  std::sort(strays.begin(), strays.end(),
            [](const StrayFile& a, const StrayFile& b) {
              return a.fileName < b.fileName;
            });
  return strays;
}

}  // namespace zeb_tool
