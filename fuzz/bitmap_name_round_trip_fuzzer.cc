// Builds a name from an arbitrary description with ItemInfo::toName and
// reads it back with fromName and idFromName. Every description of a table
// type must come back unchanged; any other type gives the two reports, a
// name with type code 0 and no extension of the table, and a name that is
// refused.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "bitmap_name_model.h"
#include "doubles/recording_file_manager.h"
#include "fuzz_support.h"
#include "recording_diagnostics.h"
#include "zeb_storage_win32.h"

namespace {

using kest::iface::zebi::BitmapType;
using kest::tarnix::zeb::BitmapStorageWin32;
using kest::tarnix::zeb::IBitmapStorage;
using ItemInfo = BitmapStorageWin32::ItemInfo;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  zeb_fuzz::setCurrentInput(data, size);
  // Six little-endian 32-bit numbers and a flag byte.
  zeb_fuzz::InputReader input(data, size);
  const int type = input.nextInt();
  ItemInfo written;
  written.type = static_cast<BitmapType>(type);
  written.pixelWidth = input.nextInt();
  written.pixelHeight = input.nextInt();
  const int bitmapId = input.nextInt();
  written.resolutionX = input.nextInt();
  written.resolutionY = input.nextInt();
  written.sensitive = (input.nextByte() & 1) != 0;
  const int flags = written.sensitive ? 4 : 0;

  zeb_test::clearRecordedCalls();
  const std::string name = written.toName(bitmapId);
  const zeb_fuzz::ModelType* row = zeb_fuzz::modelTypeOf(type);
  const std::string prefix =
      zeb_fuzz::modelName(row != nullptr ? row->typeCode : 0,
                          written.pixelWidth, written.pixelHeight, bitmapId,
                          written.resolutionX, written.resolutionY, flags, "");

  ItemInfo read;
  read.fileId = 5;
  read.filePath = "kept";
  int readId = -1;
  const bool accepted = read.fromName(name, readId);
  auto fileManager = std::make_shared<zeb_test::RecordingFileManager>();
  const int idFromName =
      IBitmapStorage::GetStorage(fileManager)->idFromName(name);

  if (row == nullptr) {
    zeb_fuzz::checkReports({zeb_test::unsupportedTypeCode(type),
                            zeb_test::unsupportedTypeExtension(type)});
    ZEB_FUZZ_EXPECT_EQ(name.substr(0, prefix.size()), prefix);
    ZEB_FUZZ_CHECK(!zeb_fuzz::isModelExtension(name.substr(prefix.size())));
    ZEB_FUZZ_CHECK(!zeb_fuzz::modelParse(name).has_value());
    ZEB_FUZZ_CHECK(!accepted);
    ZEB_FUZZ_EXPECT_EQ(readId, -1);
    ZEB_FUZZ_CHECK(!read.opened);
    ZEB_FUZZ_EXPECT_EQ(idFromName, INT_MIN);
    return 0;
  }
  zeb_fuzz::checkReports({});
  ZEB_FUZZ_EXPECT_EQ(name, prefix + row->extension);
  ZEB_FUZZ_CHECK(accepted);
  ZEB_FUZZ_EXPECT_EQ(readId, bitmapId);
  ZEB_FUZZ_EXPECT_EQ(idFromName, bitmapId);
  ZEB_FUZZ_EXPECT_EQ(static_cast<int>(read.type), type);
  ZEB_FUZZ_EXPECT_EQ(read.pixelWidth, written.pixelWidth);
  ZEB_FUZZ_EXPECT_EQ(read.pixelHeight, written.pixelHeight);
  ZEB_FUZZ_EXPECT_EQ(read.resolutionX, written.resolutionX);
  ZEB_FUZZ_EXPECT_EQ(read.resolutionY, written.resolutionY);
  ZEB_FUZZ_EXPECT_EQ(read.sensitive, written.sensitive);
  ZEB_FUZZ_CHECK(read.opened);
  ZEB_FUZZ_EXPECT_EQ(read.fileId, 5);
  ZEB_FUZZ_EXPECT_EQ(read.filePath, "kept");
  zeb_test::clearRecordedCalls();
  return 0;
}
