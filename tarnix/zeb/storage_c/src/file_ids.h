// The file id the storage registers a bitmap under when its file was not
// created: no file manager holds it, so no call of one may be made with it.
#ifndef TARNIX_ZEB_STORAGE_C_SRC_FILE_IDS_H_
#define TARNIX_ZEB_STORAGE_C_SRC_FILE_IDS_H_

#include <vector>

namespace kest {
namespace tarnix {
namespace zeb {
namespace c_interface {

inline constexpr int kNoFileId = -1;

// `fileIds` without the id that names no file.
inline std::vector<int> idsWithFiles(const std::vector<int>& fileIds) {
  std::vector<int> withFiles;
  withFiles.reserve(fileIds.size());
  for (const int fileId : fileIds) {
    if (fileId != kNoFileId) withFiles.push_back(fileId);
  }
  return withFiles;
}

}  // namespace c_interface
}  // namespace zeb
}  // namespace tarnix
}  // namespace kest

#endif  // TARNIX_ZEB_STORAGE_C_SRC_FILE_IDS_H_
