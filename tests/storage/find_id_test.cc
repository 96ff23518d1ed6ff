/*
 * Asks a newly made storage for the type of an id it was never given. The lookup must answer
 * kBitmapTypeRas, leave exactly one report naming that id, and make no call on the file manager.
 */
#include <gtest/gtest.h>

#include <memory>

#include "doubles/recording_file_manager.h"
#include "kest/tarnix/zeb/ibitmap_storage.h"
#include "recording_diagnostics.h"
#include "support/report_matchers.h"

namespace kest {
namespace tarnix {
namespace zeb {
namespace {

class FindIdTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override { zeb_test::clearRecordedCalls(); }
};

// Negative ids and 0 are keys like any other; the report names the id.
TEST_P(FindIdTest, AMissingIdIsReportedWithThatId) {
  auto fileManager = std::make_shared<zeb_test::RecordingFileManager>();
  std::shared_ptr<IBitmapStorage> storage =
      IBitmapStorage::GetStorage(fileManager);
  const int id = GetParam();
  EXPECT_EQ(storage->getBitmapType(id), iface::zebi::kBitmapTypeRas);
  zeb_test::expectReports({zeb_test::bitmapNotFound(id)});
  EXPECT_TRUE(fileManager->calls().empty());
}

// The lowest int is written as -2147483647 - 1 because 2147483648 does not fit an int, so
// -2147483648 would negate a wider literal.
INSTANTIATE_TEST_SUITE_P(Ids, FindIdTest,
                         ::testing::Values(0, 17, -1, 2147483647,
                                           -2147483647 - 1));

}  // namespace
}  // namespace zeb
}  // namespace tarnix
}  // namespace kest
