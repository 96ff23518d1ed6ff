/*
 * Checks how ItemInfo writes an entry into a file name with toName and reads it back with
 * fromName, and that the storage's idFromName agrees on the id. A Carried states what a name
 * holds; itemOf makes it an entry to write, while reading starts from untouched(), and describe
 * turns both sides into text to compare. Literals pin the exact bytes, a loop covers the round
 * trip, and a table lists names to take or refuse. The recorder is shared by the whole process, so
 * the fixture clears it before each test.
 */
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "doubles/recording_file_manager.h"
#include "kest/iface/zebi/bitmap_info.h"
#include "kest/tarnix/zeb/ibitmap_storage.h"
#include "recording_diagnostics.h"
#include "support/report_matchers.h"
#include "support/type_outside_table.h"
#include "zeb_storage_win32.h"

namespace kest {
namespace tarnix {
namespace zeb {
namespace {

using namespace std::string_literals;  // names with embedded NUL bytes
using iface::zebi::BitmapType;
using ItemInfo = BitmapStorageWin32::ItemInfo;

constexpr BitmapType kRas = iface::zebi::kBitmapTypeRas;

// What a name carries: the description and the bitmap id.
struct Carried {
  // The fields stand in the order of a name's numbers, so a row reads like its name:
  // zeb_5_640_480_17_600_300_4.gray is Gray, 640, 480, 17, 600, 300, true. The id sits in the
  // middle, and the last number is 4 for sensitive and 0 otherwise.
  BitmapType type;
  int pixelWidth;
  int pixelHeight;
  int bitmapId;
  int resolutionX;
  int resolutionY;
  bool sensitive;
};

// The id is not copied; toName and describe take it as an argument beside the entry. The file
// fields and opened keep their defaults, which describeAccepted overwrites.
ItemInfo itemOf(const Carried& carried) {
  ItemInfo item;
  item.type = carried.type;
  item.pixelWidth = carried.pixelWidth;
  item.pixelHeight = carried.pixelHeight;
  item.resolutionX = carried.resolutionX;
  item.resolutionY = carried.resolutionY;
  item.sensitive = carried.sensitive;
  return item;
}

// Every field of an entry and the id beside it, so one comparison shows all
// differences.
std::string describe(const ItemInfo& item, int bitmapId) {
  // The type is printed as its number, so a value without a name, such as the 77 of untouched(),
  // shows too.
  return "id=" + std::to_string(bitmapId) +
         " type=" + std::to_string(item.type) + " " +
         std::to_string(item.pixelWidth) + "x" +
         std::to_string(item.pixelHeight) +
         " res=" + std::to_string(item.resolutionX) + "x" +
         std::to_string(item.resolutionY) +
         " sensitive=" + std::to_string(item.sensitive) +
         " opened=" + std::to_string(item.opened) +
         " file=" + std::to_string(item.fileId) +
         " fileOpen=" + std::to_string(item.fileOpen) + " path='" +
         item.filePath + "'";
}

// What fromName must leave after accepting `carried`, starting from
// untouched().
std::string describeAccepted(const Carried& carried) {
  // Success turns opened from false to true, while the file id, its open flag and the path must
  // stay. Those three values repeat the ones in untouched() and have to change together with them.
  ItemInfo item = itemOf(carried);
  item.opened = true;
  item.fileId = 99;
  item.fileOpen = true;
  item.filePath = "kept";
  return describe(item, carried.bitmapId);
}

// An entry whose every field differs from what any name sets, so that both a
// missing write and a stray one show.
ItemInfo untouched() {
  // No row may use 12345 as a number, or a missing write of that field would go unseen. As
  // sensitive starts out true, it is the rows with flag 0 that show whether it is written.
  ItemInfo item;
  item.fileId = 99;
  item.fileOpen = true;
  item.filePath = "kept";
  item.opened = false;
  item.type = static_cast<BitmapType>(77);
  item.pixelWidth = 12345;
  item.pixelHeight = 12345;
  item.resolutionX = 12345;
  item.resolutionY = 12345;
  item.sensitive = true;
  return item;
}
// Must stay in place after a refusal, so no row may carry it as its id.
constexpr int kUntouchedId = 424242;

class BitmapNameTest : public ::testing::Test {
 protected:
  void SetUp() override { zeb_test::clearRecordedCalls(); }

  // Declared ahead of storage, because members are initialised in this order and GetStorage is
  // handed this pointer.
  std::shared_ptr<zeb_test::RecordingFileManager> fileManager =
      std::make_shared<zeb_test::RecordingFileManager>();
  std::shared_ptr<IBitmapStorage> storage =
      IBitmapStorage::GetStorage(fileManager);
};

// Fixed bytes: a name written by either build must be read by the other, so
// both check these very literals in both directions.
TEST_F(BitmapNameTest, GoldenNamesAreWrittenAndReadExactly) {
  // Codes 4 and 8 share the extension mkro, so on reading the code has to decide between Mkro and
  // MkroAlt.
  const struct {
    const char* name;
    Carried carried;
  } kGolden[] = {
      {"zeb_5_640_480_17_600_300_4.gray",
       {iface::zebi::kBitmapTypeGray, 640, 480, 17, 600, 300, true}},
      {"zeb_1_0_0_0_0_0_0.ras",
       {iface::zebi::kBitmapTypeRas, 0, 0, 0, 0, 0, false}},
      {"zeb_3_1_2_3_4_5_0.mll",
       {iface::zebi::kBitmapTypeMll, 1, 2, 3, 4, 5, false}},
      {"zeb_4_1_1_1_1_1_0.mkro",
       {iface::zebi::kBitmapTypeMkro, 1, 1, 1, 1, 1, false}},
      {"zeb_6_-1_-2_-3_-4_-5_4.rgb",
       {iface::zebi::kBitmapTypeRgb, -1, -2, -3, -4, -5, true}},
      // clang-format off
      {"zeb_7_2147483647_-2147483648_2147483647_-2147483648_2147483647_0.c_cmyk",
       // clang-format on
       {iface::zebi::kBitmapTypeCmyk, INT_MAX, INT_MIN, INT_MAX, INT_MIN,
        INT_MAX, false}},
      {"zeb_8_1_1_1_1_1_0.mkro",
       {iface::zebi::kBitmapTypeMkroAlt, 1, 1, 1, 1, 1, false}},
      // clang-format off
      {"zeb_9_-2147483648_-2147483648_-2147483648_-2147483648_-2147483648_4.ycc",
       // clang-format on
       {iface::zebi::kBitmapTypeYcc, INT_MIN, INT_MIN, INT_MIN, INT_MIN,
        INT_MIN, true}},
  };
  for (const auto& golden : kGolden) {
    SCOPED_TRACE(golden.name);
    // Writing is checked against the literal itself; a round trip alone would also pass if toName
    // and fromName changed the format together.
    EXPECT_EQ(itemOf(golden.carried).toName(golden.carried.bitmapId),
              golden.name);

    ItemInfo parsed = untouched();
    int bitmapId = kUntouchedId;
    EXPECT_TRUE(parsed.fromName(golden.name, bitmapId));
    EXPECT_EQ(describe(parsed, bitmapId), describeAccepted(golden.carried));
    // No bitmap was added to the storage, so the id has to come from the text alone.
    EXPECT_EQ(storage->idFromName(golden.name), golden.carried.bitmapId);
  }
  zeb_test::expectNoReports();
  // Names are pure text work: not even a findFile or listFiles may reach the file manager.
  EXPECT_TRUE(fileManager->calls().empty());
}

TEST_F(BitmapNameTest, EveryTypeFlagAndExtremeNumberSurvivesTheRoundTrip) {
  // Width, height, id, resolution X and Y; the rows mix extremes so that
  // swapped fields show as well. Type and flag are set in the loop.
  const Carried kNumbers[] = {
      {kRas, 0, 0, 0, 0, 0, false},
      {kRas, -1, 2, -3, 4, -5, false},
      {kRas, INT_MIN, INT_MAX, INT_MIN, INT_MAX, INT_MIN, false},
      {kRas, INT_MAX, INT_MIN, INT_MAX, INT_MIN, INT_MAX, false},
      {kRas, INT_MIN, INT_MIN, INT_MIN, INT_MIN, INT_MIN, false},  // longest
  };
  // Runs over 0 to kBitmapNameTypeCount - 1, so a higher count brings its types into the test
  // without a new row.
  for (int type = 0; type < kBitmapNameTypeCount; ++type) {
    for (const bool sensitive : {false, true}) {
      // Taken by value, since the type and the flag are overwritten in each pass and the const
      // rows must serve the next one.
      for (Carried carried : kNumbers) {
        carried.type = static_cast<BitmapType>(type);
        carried.sensitive = sensitive;
        const std::string name = itemOf(carried).toName(carried.bitmapId);
        SCOPED_TRACE(name);
        // The bound is 4 for "zeb_", 2 for the code and its underscore, 5 times 12 for INT_MIN
        // with its underscore, 1 for the flags, 1 for the dot and 6 for c_cmyk, together 74.
        EXPECT_LE(name.size(), 74u);

        ItemInfo parsed = untouched();
        int bitmapId = kUntouchedId;
        // An ASSERT, since comparing the fields means nothing after a refusal; it ends the test,
        // so later combinations do not run.
        ASSERT_TRUE(parsed.fromName(name, bitmapId));
        EXPECT_EQ(describe(parsed, bitmapId), describeAccepted(carried));
      }
    }
  }
  zeb_test::expectNoReports();
}

// One row per rule of the parser; `accepted` rows say what is read.
struct NameCase {
  const char* reason;
  // A std::string and not a char pointer, so that rows with an embedded NUL keep the bytes behind
  // it.
  std::string name;
  bool accepted;
  Carried carried;  // only for accepted rows
};

NameCase accept(const char* reason, std::string name, Carried carried) {
  return {reason, std::move(name), true, carried};
}
NameCase refuse(const char* reason, std::string name) {
  return {reason, std::move(name), false, {}};
}

// Blanks pass in front of a number or the extension, but not behind a number or before the prefix.
// Read as octal, 010 would give 8, not 10. The wrap rows are 2 to the 32nd plus 1 and plus 4: cut
// to 32 bits they would become the valid code 1 and flag 4. c_cmykxyz cut to 8 characters is
// c_cmykxy, which is still no known extension. The suffix s on a literal keeps the bytes after a
// NUL.
const NameCase kNameCases[] = {
    accept("the documented example", "zeb_5_640_480_17_600_300_4.gray",
           {iface::zebi::kBitmapTypeGray, 640, 480, 17, 600, 300, true}),
    accept("code 4 with mkro is type 2", "zeb_4_1_1_1_1_1_0.mkro",
           {iface::zebi::kBitmapTypeMkro, 1, 1, 1, 1, 1, false}),
    accept("code 8 with mkro is type 6", "zeb_8_1_1_1_1_1_0.mkro",
           {iface::zebi::kBitmapTypeMkroAlt, 1, 1, 1, 1, 1, false}),
    accept("an extension holding an underscore", "zeb_7_1_2_3_4_5_0.c_cmyk",
           {iface::zebi::kBitmapTypeCmyk, 1, 2, 3, 4, 5, false}),
    accept("text behind a blank after the extension is ignored",
           "zeb_1_1_1_1_1_1_0.ras and more", {kRas, 1, 1, 1, 1, 1, false}),
    accept("a tab ends the extension as well", "zeb_1_1_1_1_1_1_0.ras\tx",
           {kRas, 1, 1, 1, 1, 1, false}),
    accept("blanks before a number and the extension, a plus sign",
           "zeb_ 1_+20_1_1_1_1_0. ras", {kRas, 20, 1, 1, 1, 1, false}),
    accept("every white space character of the C locale is skipped",
           "zeb_1_ \t\n\v\f\r2_1_1_1_1_0.ras", {kRas, 2, 1, 1, 1, 1, false}),
    accept("minus signs", "zeb_1_-7_1_-5_1_-1_0.ras",
           {kRas, -7, 1, -5, 1, -1, false}),
    accept("leading zeros are decimal, not octal",
           "zeb_01_010_007_0042_09_08_04.ras", {kRas, 10, 7, 42, 9, 8, true}),
    accept("leading zeros do not count against the range",
           "zeb_1_00000000002147483647_1_1_1_1_0.ras",
           {kRas, INT_MAX, 1, 1, 1, 1, false}),
    accept("the lowest int as id", "zeb_1_1_1_-2147483648_1_1_0.ras",
           {kRas, 1, 1, INT_MIN, 1, 1, false}),
    accept("flags -0 are 0", "zeb_1_1_1_1_1_1_-0.ras",
           {kRas, 1, 1, 1, 1, 1, false}),
    accept("flags +4 are sensitive", "zeb_1_1_1_1_1_1_+4.ras",
           {kRas, 1, 1, 1, 1, 1, true}),
    accept("the name ends at an embedded NUL", "zeb_1_1_1_1_1_1_0.ras\0junk"s,
           {kRas, 1, 1, 1, 1, 1, false}),

    refuse("type code 0", "zeb_0_1_1_1_1_1_0.ras"),
    refuse("type code 2 is not used", "zeb_2_1_1_1_1_1_0.mkro"),
    refuse("type code 10", "zeb_10_1_1_1_1_1_0.ras"),
    refuse("a negative type code", "zeb_-1_1_1_1_1_1_0.ras"),
    refuse("flags 1", "zeb_1_1_1_1_1_1_1.ras"),
    refuse("flags 2", "zeb_1_1_1_1_1_1_2.ras"),
    refuse("flags 5", "zeb_1_1_1_1_1_1_5.ras"),
    refuse("flags 8", "zeb_1_1_1_1_1_1_8.ras"),
    refuse("flags -4", "zeb_1_1_1_1_1_1_-4.ras"),
    refuse("the extension of another type code", "zeb_1_1_1_1_1_1_0.gray"),
    refuse("mkro under a code that is not 4 or 8", "zeb_5_1_1_1_1_1_0.mkro"),
    refuse("capital prefix", "ZEB_1_1_1_1_1_1_0.ras"),
    refuse("one capital in the prefix", "Zeb_1_1_1_1_1_1_0.ras"),
    refuse("a letter as the prefix's fourth character",
           "zebX5_1_1_1_1_1_0.gray"),
    refuse("a dash as the prefix's fourth character", "zeb-5_1_1_1_1_1_0.gray"),
    refuse("capital extension", "zeb_1_1_1_1_1_1_0.RAS"),
    refuse("one capital in the extension", "zeb_5_1_1_1_1_1_0.Gray"),
    refuse("ends right after the dot", "zeb_1_1_1_1_1_1_0."),
    refuse("only white space after the dot", "zeb_1_1_1_1_1_1_0. \t"),
    refuse("no dot", "zeb_1_1_1_1_1_1_0"),
    refuse("no dot before the extension", "zeb_1_1_1_1_1_1_0ras"),
    refuse("a directory in front", "bitmaps/zeb_1_1_1_1_1_1_0.ras"),
    refuse("a Windows directory in front",
           "C:\\bitmaps\\zeb_1_1_1_1_1_1_0.ras"),
    refuse("six numbers", "zeb_1_1_1_1_1_0.ras"),
    refuse("no numbers", "zeb_.ras"),
    refuse("the prefix alone", "zeb_"),
    refuse("one letter too many", "zeb_1_1_1_1_1_1_0.rass"),
    refuse("a second extension", "zeb_1_1_1_1_1_1_0.ras.bak"),
    refuse("8 characters", "zeb_7_1_1_1_1_1_0.c_cmykxy"),
    refuse("9 characters, of which 8 are read", "zeb_7_1_1_1_1_1_0.c_cmykxyz"),
    refuse("white space before the prefix", " zeb_1_1_1_1_1_1_0.ras"),
    refuse("white space inside the prefix", "zeb _1_1_1_1_1_1_0.ras"),
    refuse("white space behind a number", "zeb_1 _1_1_1_1_1_0.ras"),
    refuse("white space before the dot", "zeb_1_1_1_1_1_1_0 .ras"),
    refuse("white space between sign and digits", "zeb_1_+ 20_1_1_1_1_0.ras"),
    refuse("a sign without digits", "zeb_1_-_1_1_1_1_0.ras"),
    refuse("two signs", "zeb_1_+-1_1_1_1_1_0.ras"),
    refuse("an empty number", "zeb_1__1_1_1_1_0.ras"),
    refuse("a hexadecimal number", "zeb_1_0x10_1_1_1_1_0.ras"),
    refuse("out of range: a width one above the highest int",
           "zeb_1_2147483648_1_1_1_1_0.ras"),
    refuse("out of range: an id one below the lowest int",
           "zeb_1_1_1_-2147483649_1_1_0.ras"),
    refuse("out of range: twenty digits",
           "zeb_1_1_1_1_99999999999999999999_1_0.ras"),
    refuse("out of range: a type code that would wrap to 1",
           "zeb_4294967297_1_1_1_1_1_0.ras"),
    refuse("out of range: flags that would wrap to 4",
           "zeb_1_1_1_1_1_1_4294967300.ras"),
    refuse("a NUL inside the extension", "zeb_1_1_1_1_1_1_0.r\0as"s),
    refuse("a NUL inside the prefix", "zeb\0_1_1_1_1_1_1_0.ras"s),
    refuse("the empty string", ""),
};

TEST_F(BitmapNameTest, NamesAreAcceptedOrRefusedByTheFormatsRules) {
  for (const NameCase& row : kNameCases) {
    SCOPED_TRACE(std::string(row.reason) + ": \"" + row.name + "\"");
    // Made anew for each row, so that a value written by an earlier row cannot pass for one of
    // this row.
    ItemInfo parsed = untouched();
    int bitmapId = kUntouchedId;
    const bool accepted = parsed.fromName(row.name, bitmapId);
    // Ends the whole test at the first wrong decision; the trace names that row by its reason and
    // its name.
    ASSERT_EQ(accepted, row.accepted);
    if (row.accepted) {
      EXPECT_EQ(describe(parsed, bitmapId), describeAccepted(row.carried));
      EXPECT_EQ(storage->idFromName(row.name), row.carried.bitmapId);
    } else {
      // Holds for late failures too: zeb_1_1_1_1_1_1_0.gray has seven readable numbers and fails
      // only at the extension, yet neither the entry nor the id may show any of them.
      EXPECT_EQ(describe(parsed, bitmapId), describe(untouched(), kUntouchedId))
          << "a refusal writes nothing";
      // idFromName has no separate success flag, so this value is the one sign of a refusal.
      EXPECT_EQ(storage->idFromName(row.name), IBitmapStorage::kNoBitmapId);
    }
  }
  // A refused name is an ordinary answer at this level: neither fromName nor idFromName may report
  // it.
  zeb_test::expectNoReports();
  EXPECT_TRUE(fileManager->calls().empty());
}

// Inherits the fixture's clearing and storage. The parameter is a plain int, cast in the test, so
// values that no type has can be given.
class UnsupportedTypeNameTest : public BitmapNameTest,
                                public ::testing::WithParamInterface<int> {};

TEST_P(UnsupportedTypeNameTest, IsReportedTwiceAndStillNamedWithTypeCode0) {
  const int type = GetParam();
  const Carried carried{
      static_cast<BitmapType>(type), 640, 480, 17, 600, 300, true};
  const std::string name = itemOf(carried).toName(17);

  // Code 0 and "invalid" fill the places of the code and extension this type lacks; the numbers
  // and the flag are written as for any other type.
  EXPECT_EQ(name, "zeb_0_640_480_17_600_300_4.invalid");
  zeb_test::expectReports({zeb_test::unsupportedTypeCode(type),
                           zeb_test::unsupportedTypeExtension(type)});

  // Such a file cannot be recovered from its name.
  zeb_test::clearRecordedCalls();
  // Starts from an empty recorder, as the two reports made by writing would otherwise spoil the
  // check that reading makes none.
  ItemInfo parsed = untouched();
  int bitmapId = kUntouchedId;
  EXPECT_FALSE(parsed.fromName(name, bitmapId));
  EXPECT_EQ(storage->idFromName(name), IBitmapStorage::kNoBitmapId);
  zeb_test::expectNoReports();
}

// The table's types start at 0, so -1 lies below them: a check of the upper bound alone would let
// it through.
INSTANTIATE_TEST_SUITE_P(
    Types, UnsupportedTypeNameTest,
    ::testing::Values(static_cast<int>(zeb_test::kTypeOutsideTable), -1));

// Its extension is one longer than any of the table's, so the longest such
// name is one longer than the longest name of a table type.
TEST_F(BitmapNameTest, NameOfATypeOutsideTheTableReaches75Characters) {
  // Five times INT_MIN and a set flag give the longest numbers. Prefix, code, numbers, flag and
  // dot take 4 + 2 + 60 + 1 + 1 = 68 characters, and "invalid" adds 7.
  const Carried carried{zeb_test::kTypeOutsideTable,
                        INT_MIN,
                        INT_MIN,
                        INT_MIN,
                        INT_MIN,
                        INT_MIN,
                        true};
  EXPECT_EQ(itemOf(carried).toName(INT_MIN).size(), 75u);
  // Drops the reports that toName made for this type; they are checked in UnsupportedTypeNameTest,
  // not here.
  zeb_test::clearRecordedCalls();
}

}  // namespace
}  // namespace zeb
}  // namespace tarnix
}  // namespace kest
