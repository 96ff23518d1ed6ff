// The tool's reading of bitmap file names must agree with the library's:
// the tool keeps names the library would refuse away from it, and explains
// why. The library's verdict is taken through its public interface.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "names/bitmap_types.h"
#include "names/name_check.h"
#include "names/name_probe.h"
#include "vam_qor.h"

namespace zeb_tool {
namespace {

namespace zebi = kest::iface::zebi;

// Whether the library takes `name`: bitmapRecovered reports a refused name.
bool libraryAccepts(const std::string& name, NameFields& fields) {
  // The count has to be taken before the call, because a refusal shows only as a rise in it.
  // Another report made in between would also look like a refusal. The fields are assigned either
  // way and mean something only when the result is true.
  const std::uint64_t before = vam_qor_report_count();
  fields = libraryReadingOf(name);
  return vam_qor_report_count() == before;
}

class NameAgreementTest : public ::testing::TestWithParam<const char*> {};

TEST_P(NameAgreementTest, ToolAndLibraryAgree) {
  const std::string name = GetParam();
  NameFields library;
  const bool accepted = libraryAccepts(name, library);
  const NameVerdict verdict = checkBitmapName(name);
  // Stops here on a disagreement, since the fields of a refused name are not worth comparing.
  ASSERT_EQ(verdict.accepted, accepted) << verdict.reason;
  if (accepted) {
    EXPECT_TRUE(verdict.reason.empty());
    EXPECT_EQ(verdict.fields.bitmapId, library.bitmapId);
    EXPECT_EQ(verdict.fields.type, library.type);
    EXPECT_EQ(verdict.fields.pixelWidth, library.pixelWidth);
    EXPECT_EQ(verdict.fields.pixelHeight, library.pixelHeight);
    EXPECT_EQ(verdict.fields.resolutionX, library.resolutionX);
    EXPECT_EQ(verdict.fields.resolutionY, library.resolutionY);
    EXPECT_EQ(verdict.fields.sensitive, library.sensitive);
  } else {
    // A refusal must come with an explanation, just as an accepted name must leave the reason
    // empty.
    EXPECT_FALSE(verdict.reason.empty());
  }
}

// Each name runs as its own test. White space may stand before a number or the extension, and it
// ends the extension: "ras trailing text" passes but "rass" does not. The extension must fit the
// code, so code 1 with gray is refused, while codes 4 and 8 both take mkro. Of the last numbers
// tried, 0 and 4 pass and 1, 2, 5, 8 and -4 fail.
INSTANTIATE_TEST_SUITE_P(
    Names, NameAgreementTest,
    ::testing::Values(
        // Accepted, also in the lenient forms the library reads.
        "zeb_5_640_480_17_600_300_4.gray", "zeb_4_1_1_1_1_1_0.mkro",
        "zeb_8_1_1_1_1_1_0.mkro", "zeb_1_-1_0_-2147483648_2147483647_-5_0.ras",
        "zeb_3_1_1_1_1_1_4.mll", "zeb_6_1_1_1_1_1_0.rgb",
        "zeb_7_1_1_1_1_1_0.c_cmyk", "zeb_9_1_1_1_1_1_0.ycc",
        "zeb_1_1_1_1_1_1_0.ras trailing text", "zeb_ 1_+20_1_1_1_1_0. ras",
        "zeb_1_1_1_1_1_1_0.ras\tx",
        // Refused.
        "", "zeb_", "notes.txt", "ZEB_5_1_1_1_1_1_0.gray",
        "zeb_5_1_1_1_1_1_0.GRAY", "dir/zeb_5_1_1_1_1_1_0.gray",
        "zeb_0_1_1_1_1_1_0.ras", "zeb_2_1_1_1_1_1_0.ras",
        "zeb_10_1_1_1_1_1_0.ras", "zeb_-1_1_1_1_1_1_0.ras",
        "zeb_5_1_1_1_1_1_1.gray", "zeb_5_1_1_1_1_1_2.gray",
        "zeb_5_1_1_1_1_1_5.gray", "zeb_5_1_1_1_1_1_8.gray",
        "zeb_5_1_1_1_1_1_-4.gray", "zeb_1_1_1_1_1_1_0.gray",
        "zeb_1_1_1_1_1_1_0.rass", "zeb_7_1_1_1_1_1_0.c_cmykxx",
        "zeb_5_1_1_1_1_1_0.", "zeb_5_1_1_1_1_1_0. ", "zeb_5_1_1_1_1_1_0",
        "zeb_5_1_1_1.gray", "zeb_5_1_1_1_1_1_0_0.gray", "zeb_5__1_1_1_1_0.gray",
        "zeb_5_1_x_1_1_1_0.gray", "zeb_5_1_1_2147483648_1_1_0.gray",
        "zeb_5_1_1_-2147483649_1_1_0.gray", "zeb_5_1_1_1_1_1_0 .gray",
        "zeb_5_1_1_1_1_1_0.gray/x"));

// Every type, both flags, the ends of the int range: the name the library
// builds is the one the tool predicts, and reads back whole.
TEST(NameRoundTripTest, LibraryNamesAreReadBackWhole) {
  const std::vector<int> numbers = {0, 1, -1, INT_MAX, INT_MIN};
  for (int type = 0; type < bitmapTypeCount(); ++type) {
    for (const bool sensitive : {false, true}) {
      for (const int number : numbers) {
        NameFields fields;
        // The loop index serves as the type's value, which relies on types being numbered from 0
        // without gaps.
        fields.type = static_cast<zebi::BitmapType>(type);
        fields.bitmapId = number;
        fields.pixelWidth = number;
        fields.pixelHeight = -number / 2;
        // A third of the number keeps the two resolutions apart at the int limits, so swapping
        // them would show: INT_MAX gives 715827882 here and 2147483647 for the other.
        fields.resolutionX = number / 3;
        fields.resolutionY = number;
        fields.sensitive = sensitive;
        const std::string name = libraryNameOf(fields);
        SCOPED_TRACE(name);
        EXPECT_EQ(name, formatBitmapName(fields));
        const NameVerdict verdict = checkBitmapName(name);
        // A refused name ends the whole test, not just this round, because its fields cannot be
        // compared.
        ASSERT_TRUE(verdict.accepted) << verdict.reason;
        EXPECT_EQ(verdict.fields.type, fields.type);
        EXPECT_EQ(verdict.fields.bitmapId, fields.bitmapId);
        EXPECT_EQ(verdict.fields.pixelWidth, fields.pixelWidth);
        EXPECT_EQ(verdict.fields.pixelHeight, fields.pixelHeight);
        EXPECT_EQ(verdict.fields.resolutionX, fields.resolutionX);
        EXPECT_EQ(verdict.fields.resolutionY, fields.resolutionY);
        EXPECT_EQ(verdict.fields.sensitive, fields.sensitive);
      }
    }
  }
}

TEST(BitmapTypeTest, WordsAndNumbersNameTheTypes) {
  std::string error;
  for (int type = 0; type < bitmapTypeCount(); ++type) {
    const BitmapTypeRow* row = parseBitmapType(std::to_string(type), error);
    ASSERT_NE(row, nullptr);
    // The decimal word for a type must lead to the row holding that same type value.
    EXPECT_EQ(static_cast<int>(row->type), type);
  }
  EXPECT_EQ(parseBitmapType("gray", error)->type, zebi::kBitmapTypeGray);
  EXPECT_EQ(parseBitmapType("c_cmyk", error)->type, zebi::kBitmapTypeCmyk);
  EXPECT_EQ(parseBitmapType("ycc", error)->type, zebi::kBitmapTypeYcc);
  // With eight types this is "8", the first number past the table.
  const std::string outside = std::to_string(bitmapTypeCount());
  // None of these picks one row: mkro fits two, "03" has a leading zero, "GRAY" has the wrong
  // case, and "cmyk" is not the full extension c_cmyk.
  for (const std::string& word :
       {std::string("mkro"), outside, std::string("-1"), std::string("03"),
        std::string("GRAY"), std::string("cmyk"), std::string()}) {
    // Cleared for each word so that a message left by the previous one cannot satisfy the check
    // below.
    error.clear();
    EXPECT_EQ(parseBitmapType(word, error), nullptr) << word;
    EXPECT_FALSE(error.empty()) << word;
  }
  parseBitmapType("mkro", error);
  // The message for an ambiguous extension has to offer both numbers, so that the user can choose.
  EXPECT_NE(error.find("2 or 6"), std::string::npos) << error;
}

TEST(BitmapTypeTest, PixelDataSizes) {
  // Width times height times bytes per pixel: 640 * 480 * 1 is 307200, and three bytes a pixel
  // make it 921600.
  EXPECT_EQ(pixelDataSize(zebi::kBitmapTypeGray, 640, 480), 307200);
  EXPECT_EQ(pixelDataSize(zebi::kBitmapTypeRgb, 640, 480), 921600);
  EXPECT_EQ(pixelDataSize(zebi::kBitmapTypeCmyk, 3, 5), 60);
  EXPECT_EQ(pixelDataSize(zebi::kBitmapTypeYcc, 3, 5), 45);
  EXPECT_EQ(pixelDataSize(zebi::kBitmapTypeMkroAlt, 3, 5), 15);
  // A type just past the table has no pixel size, so the answer is -1, the same as for a negative
  // width.
  EXPECT_EQ(
      pixelDataSize(static_cast<zebi::BitmapType>(bitmapTypeCount()), 1, 1),
      -1);
  EXPECT_EQ(pixelDataSize(zebi::kBitmapTypeGray, -1, 1), -1);
  // Four bytes for each of INT_MAX * INT_MAX pixels is about 1.8e19, above the 64-bit limit of
  // about 9.2e18, so the result stays at INT64_MAX.
  EXPECT_EQ(pixelDataSize(zebi::kBitmapTypeCmyk, INT_MAX, INT_MAX), INT64_MAX);
  // One byte a pixel never overflows: the count is exact, not saturated.
  EXPECT_EQ(pixelDataSize(zebi::kBitmapTypeGray, INT_MAX, INT_MAX),
            std::int64_t{INT_MAX} * INT_MAX);
  // 17179869176 bytes no longer fit in 32 bits but must still come out exact.
  EXPECT_EQ(pixelDataSize(zebi::kBitmapTypeCmyk, INT_MAX, 2),
            4 * 2 * std::int64_t{INT_MAX});
}

}  // namespace
}  // namespace zeb_tool
