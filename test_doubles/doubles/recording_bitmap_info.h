// A test build of the bitmap-interface library: BitmapInfo keeps its values
// as the real one does and records every member call in order.
#ifndef TESTING_DOUBLES_RECORDING_BITMAP_INFO_H_
#define TESTING_DOUBLES_RECORDING_BITMAP_INFO_H_

#include <string>
#include <vector>

#include "kest/iface/zebi/zebi_export.h"

namespace zeb_test {

// Calls as "getType", "setPixelWidth(640)", ... in the order they came, from
// every BitmapInfo of the process.
ZEBI_API std::vector<std::string> recordedBitmapInfoCalls();
ZEBI_API void clearRecordedBitmapInfoCalls();

// Makes the `n`th BitmapInfo member call from now on (1: the next one), of
// any thread, throw std::runtime_error("BitmapInfo call failed: <call>")
// after it was recorded and before it reads or writes a value; 0 disarms.
// A host's accessors may throw, and the storage must let that pass.
ZEBI_API void throwOnBitmapInfoCall(int n);

}  // namespace zeb_test

#endif  // TESTING_DOUBLES_RECORDING_BITMAP_INFO_H_
