// Streams from openBitmap on a real file: sharing between streams of one
// bitmap, and a stream that outlives its storage.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "kest/tarnix/zeb/ibitmap_stream.h"
#include "opening/opening_support.h"
#include "support/report_matchers.h"

namespace kest {
namespace tarnix {
namespace zeb {
namespace {

using Calls = std::vector<std::string>;

// Win32's ERROR_SHARING_VIOLATION, the code a refused open must carry in its report.
constexpr int kSharingViolation = 32;

// The string is sized beforehand, so bytes that read does not fill stay '\0' and the comparison
// with the expected text fails.
std::string readAll(IBitmapStream& stream, int size) {
  std::string data(static_cast<std::size_t>(size), '\0');
  stream.read(&data[0], size);
  return data;
}

using OpeningFilesTest = OpeningTestBase;

TEST_F(OpeningFilesTest, TwoReadStreamsOnOneBitmapReadAtOnce) {
  std::shared_ptr<IBitmapStream> first =
      storage->openBitmap(kBitmapId, true, false);
  std::shared_ptr<IBitmapStream> second =
      storage->openBitmap(kBitmapId, true, false);

  // Interleaved: each stream keeps its own position.
  EXPECT_EQ(readAll(*first, 3), "pix");
  EXPECT_EQ(readAll(*second, 6), "pixels");
  // Continues at offset 3 although the second stream has read up to 6; a shared position would
  // leave nothing to read here.
  EXPECT_EQ(readAll(*first, 3), "els");
  EXPECT_EQ(second->size(), 6);
  first->close();
  second->close();

  // Two opens and two closes, but one call of each kind: the second open reuses the stored path,
  // and only one stream gives the file object back.
  EXPECT_EQ(fileManager->calls(),
            (Calls{"getFile(7)", "openFile#7(2)", "closeFile#7(2)"}));
  zeb_test::expectNoReports();
}

struct SharingCase {
  bool heldWrite;  // the first stream: read only, or write only
  bool secondRead;
  bool secondWrite;
  const char* access;  // in the second stream's report
};

std::ostream& operator<<(std::ostream& out, const SharingCase& c) {
  return out << (c.heldWrite ? "w" : "r") << " held, then "
             << (c.secondRead ? "r" : "") << (c.secondWrite ? "w" : "");
}

class OpeningSharingTest : public OpeningTestBase,
                           public ::testing::WithParamInterface<SharingCase> {};

TEST_P(OpeningSharingTest, ASecondStreamThatWouldShareWritingIsRefused) {
  const SharingCase& c = GetParam();
  // Exactly one of the two access flags is set, so heldWrite alone decides the mode.
  std::shared_ptr<IBitmapStream> held =
      storage->openBitmap(kBitmapId, !c.heldWrite, c.heldWrite);

  std::shared_ptr<IBitmapStream> refused =
      storage->openBitmap(kBitmapId, c.secondRead, c.secondWrite);

  zeb_test::expectReports(
      {zeb_test::openFailed(pathA, c.access, kSharingViolation)});
  // Still handed out, named, and not the owner of the file object.
  ASSERT_NE(refused, nullptr);
  // True even though the open was refused, so isOpen does not show that the file could be opened.
  EXPECT_TRUE(refused->isOpen());
  refused->close();
  // Writing is mode 0, reading mode 2. A closeFile entry here would mean that the refused stream
  // gave back a file object still in use by the held one.
  EXPECT_EQ(
      fileManager->calls(),
      (Calls{"getFile(7)",
             "openFile#7(" + std::string(c.heldWrite ? "0" : "2") + ")"}));

  // The held stream goes on working, and once it is closed the same open
  // succeeds.
  if (c.heldWrite) {
    held->write("PIXELS", 6);
  } else {
    EXPECT_EQ(readAll(*held, 6), "pixels");
  }
  held->close();
  // Drops the report of the refusal, so that the check below covers only the later open.
  zeb_test::clearRecordedCalls();
  std::shared_ptr<IBitmapStream> later =
      storage->openBitmap(kBitmapId, c.secondRead, c.secondWrite);
  later->close();
  zeb_test::expectNoReports();
  // The later stream writes nothing, so this also shows that opening for writing does not truncate
  // the file.
  EXPECT_EQ(readWholeFile(pathA), c.heldWrite ? "PIXELS" : "pixels");
}

// A second stream asking for both accesses is reported as "write".
INSTANTIATE_TEST_SUITE_P(
    Cases, OpeningSharingTest,
    ::testing::Values(SharingCase{false, false, true, "write"},
                      SharingCase{false, true, true, "write"},
                      SharingCase{true, true, false, "read"},
                      SharingCase{true, false, true, "write"}),
    [](const ::testing::TestParamInfo<SharingCase>& param) {
      const SharingCase& c = param.param;
      return std::string(c.heldWrite ? "WriteHeld" : "ReadHeld") + "Then" +
             (c.secondRead ? "Read" : "") + (c.secondWrite ? "Write" : "");
    });

TEST_F(OpeningFilesTest, AStreamOutlivesItsStorage) {
  std::shared_ptr<IBitmapStream> stream =
      storage->openBitmap(kBitmapId, true, true);
  const std::weak_ptr<BitmapStorageWin32> watched = storage;
  storage.reset();
  // The stream must not own the storage; otherwise the rest would run with the storage still
  // alive.
  ASSERT_TRUE(watched.expired());
  EXPECT_EQ(fileManager.use_count(), 1)
      << "the storage let go of the file manager";

  stream->write("PIXELS, new", 11);
  // The write left the position at 11, the end of the file.
  stream->seek(0);
  EXPECT_EQ(readAll(*stream, 11), "PIXELS, new");
  EXPECT_EQ(stream->size(), 11);
  stream->close();

  // Read and write together open in mode 0. The close reaches the file object without another
  // getFile, as no storage is left to ask for it.
  EXPECT_EQ(fileManager->calls(),
            (Calls{"getFile(7)", "openFile#7(0)", "closeFile#7(0)"}));
  EXPECT_EQ(readWholeFile(pathA), "PIXELS, new");
  zeb_test::expectNoReports();
}

}  // namespace
}  // namespace zeb
}  // namespace tarnix
}  // namespace kest
