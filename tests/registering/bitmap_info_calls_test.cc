/*
 * Pins down which getters and setters of BitmapInfo the storage calls, and in what order. Each
 * test clears the recorded calls just before the storage call it examines, then compares the whole
 * recording with a literal list, so an added, dropped or reordered access fails. newBitmap reads
 * the record; getBitmapInfo reads its id and fills in the other fields, or stops after the id when
 * no such bitmap is registered.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kest/iface/zebi/bitmap_info.h"
#include "recording_bitmap_info.h"
#include "registering/registering_support.h"
#include "support/report_matchers.h"

namespace kest {
namespace tarnix {
namespace zeb {
namespace {

using Calls = std::vector<std::string>;

const Calls kNewBitmapReads = {
    "getBitmapId",    "getType",        "getPixelWidth", "getPixelHeight",
    "getResolutionX", "getResolutionY", "getSensitive"};

using BitmapInfoCallsTest = RegisteringTestBase;

TEST_F(BitmapInfoCallsTest, NewBitmapReadsTheIdThenSixFieldsInOrder) {
  const iface::zebi::BitmapInfo info =
      bitmapInfo(17, iface::zebi::kBitmapTypeGray, 640, 480, 600, 300, true);
  // Clearing comes after the record is built, so that the calls that filled it do not count as the
  // storage's.
  zeb_test::clearRecordedBitmapInfoCalls();
  storage->newBitmap(info);
  EXPECT_EQ(zeb_test::recordedBitmapInfoCalls(), kNewBitmapReads);

  // The same reads when the id is registered already.
  zeb_test::clearRecordedBitmapInfoCalls();
  storage->newBitmap(info);
  EXPECT_EQ(zeb_test::recordedBitmapInfoCalls(), kNewBitmapReads);
  zeb_test::expectReports({zeb_test::newBitmapExists(17)});
}

TEST_F(BitmapInfoCallsTest,
       GetBitmapInfoReadsTheIdThenWritesNineFieldsInOrder) {
  storage->newBitmap(
      bitmapInfo(17, iface::zebi::kBitmapTypeGray, 640, 480, 600, 300, true));
  // The name yields width -1, height -2, id -3, resolutions -4 and -5 and flags 0; its leading 8
  // comes back as type 6.
  storage->bitmapRecovered("zeb_8_-1_-2_-3_-4_-5_0.mkro", 9);
  const struct {
    int bitmapId;
    Calls calls;
  } kCases[] = {
      {17,
       {"getBitmapId", "setType(3)", "setPixelWidth(640)",
        "setPixelHeight(480)", "setResolutionX(600)", "setResolutionY(300)",
        "setExternalId(0)", "setSensitive(1)", "setSize(0)",
        "setSizeCompressed(0)"}},
      {-3,
       {"getBitmapId", "setType(6)", "setPixelWidth(-1)", "setPixelHeight(-2)",
        "setResolutionX(-4)", "setResolutionY(-5)", "setExternalId(0)",
        "setSensitive(0)", "setSize(0)", "setSizeCompressed(0)"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.bitmapId);
    iface::zebi::BitmapInfo info;
    info.setBitmapId(c.bitmapId);
    zeb_test::clearRecordedBitmapInfoCalls();
    storage->getBitmapInfo(info);
    EXPECT_EQ(zeb_test::recordedBitmapInfoCalls(), c.calls)
        << "no setBitmapId: the record keeps the caller's id";
  }
  zeb_test::expectNoReports();
}

// An unregistered id ends the call after the first read: no setter runs, so the caller's record
// stays as it was.
TEST_F(BitmapInfoCallsTest, GetBitmapInfoOfAMissingIdOnlyReadsTheId) {
  iface::zebi::BitmapInfo info;
  info.setBitmapId(4);
  zeb_test::clearRecordedBitmapInfoCalls();
  storage->getBitmapInfo(info);
  EXPECT_EQ(zeb_test::recordedBitmapInfoCalls(), Calls{"getBitmapId"});
  zeb_test::expectReports({zeb_test::bitmapNotFound(4)});
}

}  // namespace
}  // namespace zeb
}  // namespace tarnix
}  // namespace kest
