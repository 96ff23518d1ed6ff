// Feeds arbitrary bytes as a bitmap file name to the parser, through every
// way in (ItemInfo::fromName, idFromName, bitmapRecovered), and checks each
// answer against the independent model of the naming rules.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bitmap_name_model.h"
#include "doubles/recording_file_manager.h"
#include "doubles/storage_peer.h"
#include "fuzz_support.h"
#include "recording_diagnostics.h"
#include "zeb_storage_win32.h"

namespace {

using kest::iface::zebi::BitmapType;
using kest::tarnix::zeb::BitmapStorageWin32;
using kest::tarnix::zeb::BitmapStorageWin32Peer;
using kest::tarnix::zeb::IBitmapStorage;
using zeb_fuzz::ModelName;
using ItemInfo = BitmapStorageWin32::ItemInfo;

// The two file ids differ so that a replaced entry can be told from the first one.
constexpr int kFileId = 4242;
constexpr int kOtherFileId = -77;

// Compares what a name describes, for entries filled by fromName and by bitmapRecovered alike. The
// file fields are left to the callers, since their expected values differ between the two.
void expectDescription(const ItemInfo& entry, const ModelName& model) {
  ZEB_FUZZ_EXPECT_EQ(static_cast<int>(entry.type), model.bitmapType);
  ZEB_FUZZ_EXPECT_EQ(entry.pixelWidth, model.pixelWidth);
  ZEB_FUZZ_EXPECT_EQ(entry.pixelHeight, model.pixelHeight);
  ZEB_FUZZ_EXPECT_EQ(entry.resolutionX, model.resolutionX);
  ZEB_FUZZ_EXPECT_EQ(entry.resolutionY, model.resolutionY);
  ZEB_FUZZ_EXPECT_EQ(entry.sensitive, model.sensitive);
  ZEB_FUZZ_CHECK(entry.opened);
}

// The report of a refused name, with the fallback text when the message
// would not fit.
zeb_fuzz::ExpectedReport notANameReport(const std::string& name) {
  // The expected report is built from the full name first, because its length decides the text: a
  // message of exactly kLongestMessage characters stays, one character more brings the fallback.
  zeb_fuzz::ExpectedReport report = zeb_test::recoveredNotAName(name);
  if (report.message.size() > zeb_fuzz::kLongestMessage) {
    report.message = zeb_fuzz::kFallbackText;
  }
  return report;
}

// fromName on an entry that holds values already: a refusal leaves the
// entry and the id alone, an acceptance leaves the file fields alone.
void checkFromName(const std::string& name,
                   const std::optional<ModelName>& model) {
  // Each field gets a recognizable value before the call, so that a write by a refused parse
  // shows. The type -5 is outside the model's 0 to 7, and opened starts false because an accepted
  // name must turn it true.
  ItemInfo entry;
  entry.fileId = 31;
  entry.fileOpen = true;
  entry.filePath = "kept/path";
  entry.opened = false;
  entry.type = static_cast<BitmapType>(-5);
  entry.pixelWidth = 11;
  entry.pixelHeight = 12;
  entry.resolutionX = 13;
  entry.resolutionY = 14;
  entry.sensitive = true;
  int bitmapId = -99;
  const bool accepted = entry.fromName(name, bitmapId);
  // The verdict and the three file fields are checked before the branch, since they must hold for
  // accepted and refused names alike.
  ZEB_FUZZ_EXPECT_EQ(accepted, model.has_value());
  ZEB_FUZZ_EXPECT_EQ(entry.fileId, 31);
  ZEB_FUZZ_CHECK(entry.fileOpen);
  ZEB_FUZZ_EXPECT_EQ(entry.filePath, "kept/path");
  if (!model) {
    ZEB_FUZZ_EXPECT_EQ(bitmapId, -99);
    ZEB_FUZZ_CHECK(!entry.opened);
    ZEB_FUZZ_EXPECT_EQ(static_cast<int>(entry.type), -5);
    ZEB_FUZZ_EXPECT_EQ(entry.pixelWidth, 11);
    ZEB_FUZZ_EXPECT_EQ(entry.pixelHeight, 12);
    ZEB_FUZZ_EXPECT_EQ(entry.resolutionX, 13);
    ZEB_FUZZ_EXPECT_EQ(entry.resolutionY, 14);
    ZEB_FUZZ_CHECK(entry.sensitive);
    return;
  }
  ZEB_FUZZ_EXPECT_EQ(bitmapId, model->bitmapId);
  expectDescription(entry, *model);
  // Written back, an accepted name comes out in its canonical form.
  const zeb_fuzz::ModelType* row = zeb_fuzz::modelTypeOfCode(model->typeCode);
  // For example, "zeb_05_+4_2_7_300_300_0.gray" is accepted, as leading zeros and a plus sign are
  // read as part of a number, and comes back as "zeb_5_4_2_7_300_300_0.gray". The row cannot be
  // null here, because modelParse accepts only codes of the table.
  ZEB_FUZZ_EXPECT_EQ(entry.toName(bitmapId),
                     zeb_fuzz::modelName(model->typeCode, model->pixelWidth,
                                         model->pixelHeight, model->bitmapId,
                                         model->resolutionX, model->resolutionY,
                                         model->flags, row->extension));
}

void checkIdFromName(const std::string& name,
                     const std::optional<ModelName>& model) {
  auto fileManager = std::make_shared<zeb_test::RecordingFileManager>();
  const std::shared_ptr<IBitmapStorage> storage =
      IBitmapStorage::GetStorage(fileManager);
  // INT_MIN stands for a refused name. A name may also carry -2147483648 as its id, and then both
  // sides still agree.
  ZEB_FUZZ_EXPECT_EQ(storage->idFromName(name),
                     model ? model->bitmapId : INT_MIN);
  ZEB_FUZZ_CHECK(fileManager->calls().empty());
}

void checkRecovered(const std::string& name,
                    const std::optional<ModelName>& model) {
  auto fileManager = std::make_shared<zeb_test::RecordingFileManager>();
  // Built as the concrete class, not through GetStorage, because the peer's lookups below inspect
  // its entries.
  BitmapStorageWin32 storage(fileManager);
  storage.bitmapRecovered(name, kFileId);
  ZEB_FUZZ_CHECK(fileManager->calls().empty());
  if (!model) {
    // A refused name must leave one report and no entry at all.
    zeb_fuzz::checkReports({notANameReport(name)});
    ZEB_FUZZ_CHECK(BitmapStorageWin32Peer::ids(storage).empty());
    return;
  }
  zeb_fuzz::checkReports({});
  ZEB_FUZZ_EXPECT_EQ(BitmapStorageWin32Peer::ids(storage).size(), 1u);
  const ItemInfo* entry =
      BitmapStorageWin32Peer::entry(storage, model->bitmapId);
  ZEB_FUZZ_CHECK(entry != nullptr);
  ZEB_FUZZ_EXPECT_EQ(entry->fileId, kFileId);
  // Recovery records the file by its id alone: nothing is opened and no path is known yet.
  ZEB_FUZZ_CHECK(!entry->fileOpen);
  ZEB_FUZZ_EXPECT_EQ(entry->filePath, "");
  expectDescription(*entry, *model);

  // The same name again: one report, and the entry is replaced whole.
  zeb_test::clearRecordedCalls();
  // The reports of the first call were cleared just above, so the check that follows sees only
  // those of this one.
  storage.bitmapRecovered(name, kOtherFileId);
  zeb_fuzz::checkReports({zeb_test::recoveredExists(model->bitmapId)});
  ZEB_FUZZ_EXPECT_EQ(BitmapStorageWin32Peer::ids(storage).size(), 1u);
  // Looked up again instead of reusing the earlier pointer, so the check holds whether the entry
  // was overwritten in place or stored anew.
  entry = BitmapStorageWin32Peer::entry(storage, model->bitmapId);
  ZEB_FUZZ_CHECK(entry != nullptr);
  ZEB_FUZZ_EXPECT_EQ(entry->fileId, kOtherFileId);
  expectDescription(*entry, *model);
  ZEB_FUZZ_CHECK(fileManager->calls().empty());
}

}  // namespace

// The entry point libFuzzer calls once for each input. The model's verdict is worked out once and
// handed to all three checks.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  zeb_fuzz::setCurrentInput(data, size);
  // Built with its length, so zero bytes inside the input stay in the name, while the model reads
  // only up to the first one.
  const std::string name(reinterpret_cast<const char*>(data), size);
  const std::optional<ModelName> model = zeb_fuzz::modelParse(name);

  // Starts from an empty record, so that the check for no reports below covers this input alone.
  zeb_test::clearRecordedCalls();
  checkFromName(name, model);
  checkIdFromName(name, model);
  // Neither fromName nor idFromName reports anything.
  zeb_fuzz::checkReports({});
  // Runs last because it does cause reports, which would upset the check for none above.
  checkRecovered(name, model);
  zeb_test::clearRecordedCalls();
  return 0;
}
