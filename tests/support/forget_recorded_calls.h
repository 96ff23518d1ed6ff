// Clears what every double recorded, so that what follows is all a test
// looks at.
#ifndef TESTS_SUPPORT_FORGET_RECORDED_CALLS_H_
#define TESTS_SUPPORT_FORGET_RECORDED_CALLS_H_

#include "doubles/recording_file_manager.h"
#include "recording_bitmap_info.h"
#include "recording_diagnostics.h"

namespace zeb_test {

inline void forgetRecordedCalls(RecordingFileManager& fileManager) {
  fileManager.clearCalls();
  clearRecordedCalls();
  clearRecordedBitmapInfoCalls();
}

}  // namespace zeb_test

#endif  // TESTS_SUPPORT_FORGET_RECORDED_CALLS_H_
