/*
 * Implements BitmapInfo so that a test can see which accessors were called and make a chosen one
 * fail. Each getter and setter first passes through record(), which appends to one process-wide
 * log, and only then touches its field. A setter is logged with its value, as
 * "setPixelWidth(640)", a getter by its name alone. The log and the countdown to a failure share
 * one mutex and outlast a single test, so a test has to clear the one and reset the other.
 */
#include "recording_bitmap_info.h"

#include <mutex>
#include <stdexcept>

#include "kest/iface/zebi/bitmap_info.h"

namespace zeb_test {
namespace {

struct CallLog {
  std::mutex mutex;
  std::vector<std::string> calls;
  int callsUntilThrow = 0;  // 0: no call throws
};

CallLog& callLog() {
  static CallLog* log = new CallLog();  // outlives every caller
  return *log;
}

// Logs the call before deciding whether it fails, so a call that throws is in the log as well.
void record(std::string call) {
  bool fail = false;
  {
    std::lock_guard<std::mutex> lock(callLog().mutex);
    callLog().calls.push_back(call);
    // After throwOnBitmapInfoCall(3) the counter goes 2, 1, 0 and the third call throws. It then
    // rests at 0, so later calls succeed again.
    fail = callLog().callsUntilThrow > 0 && --callLog().callsUntilThrow == 0;
  }
  if (fail) throw std::runtime_error("BitmapInfo call failed: " + call);
}

// Numbers, enum values and flags all arrive as long long, so setSensitive(true) is logged as
// "setSensitive(1)".
void record(const char* name, long long value) {
  record(std::string(name) + "(" + std::to_string(value) + ")");
}

}  // namespace

// Counts from the next recorded call, across all objects and threads; 0 or less turns the failure
// off.
void throwOnBitmapInfoCall(int n) {
  std::lock_guard<std::mutex> lock(callLog().mutex);
  callLog().callsUntilThrow = n > 0 ? n : 0;
}

std::vector<std::string> recordedBitmapInfoCalls() {
  std::lock_guard<std::mutex> lock(callLog().mutex);
  return callLog().calls;
}

// Empties only the log; a pending failure stays armed.
void clearRecordedBitmapInfoCalls() {
  std::lock_guard<std::mutex> lock(callLog().mutex);
  callLog().calls.clear();
}

}  // namespace zeb_test

namespace kest {
namespace iface {
namespace zebi {

using zeb_test::record;

// Construction is not recorded, so the first call counted on a new object is its first getter or
// setter.
BitmapInfo::BitmapInfo()
    : bitmapId_(0),
      type_(kBitmapTypeRas),
      pixelWidth_(0),
      pixelHeight_(0),
      resolutionX_(0),
      resolutionY_(0),
      externalId_(0),
      sensitive_(false),
      size_(0),
      sizeCompressed_(0) {}

int BitmapInfo::getBitmapId() const {
  record("getBitmapId");
  return bitmapId_;
}
void BitmapInfo::setBitmapId(int v) {
  // As record() may throw, it comes before the assignment: a setter that fails leaves the field as
  // it was.
  record("setBitmapId", v);
  bitmapId_ = v;
}
BitmapType BitmapInfo::getType() const {
  record("getType");
  return type_;
}
void BitmapInfo::setType(BitmapType v) {
  record("setType", v);
  type_ = v;
}
int BitmapInfo::getPixelWidth() const {
  record("getPixelWidth");
  return pixelWidth_;
}
void BitmapInfo::setPixelWidth(int v) {
  record("setPixelWidth", v);
  pixelWidth_ = v;
}
int BitmapInfo::getPixelHeight() const {
  record("getPixelHeight");
  return pixelHeight_;
}
void BitmapInfo::setPixelHeight(int v) {
  record("setPixelHeight", v);
  pixelHeight_ = v;
}
int BitmapInfo::getResolutionX() const {
  record("getResolutionX");
  return resolutionX_;
}
void BitmapInfo::setResolutionX(int v) {
  record("setResolutionX", v);
  resolutionX_ = v;
}
int BitmapInfo::getResolutionY() const {
  record("getResolutionY");
  return resolutionY_;
}
void BitmapInfo::setResolutionY(int v) {
  record("setResolutionY", v);
  resolutionY_ = v;
}
int BitmapInfo::getExternalId() const {
  record("getExternalId");
  return externalId_;
}
void BitmapInfo::setExternalId(int v) {
  record("setExternalId", v);
  externalId_ = v;
}
bool BitmapInfo::getSensitive() const {
  record("getSensitive");
  return sensitive_;
}
void BitmapInfo::setSensitive(bool v) {
  record("setSensitive", v);
  sensitive_ = v;
}
int BitmapInfo::getSize() const {
  record("getSize");
  return size_;
}
void BitmapInfo::setSize(int v) {
  record("setSize", v);
  size_ = v;
}
int BitmapInfo::getSizeCompressed() const {
  record("getSizeCompressed");
  return sizeCompressed_;
}
void BitmapInfo::setSizeCompressed(int v) {
  record("setSizeCompressed", v);
  sizeCompressed_ = v;
}

}  // namespace zebi
}  // namespace iface
}  // namespace kest
