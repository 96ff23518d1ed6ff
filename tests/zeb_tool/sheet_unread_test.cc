// A bitmap's file that another program changes between the listing and
// the read costs its row the picture, not the page: the row says why, the
// other rows keep their pictures, the command says which row on standard
// error, and the page still takes its place. The change is made exactly
// as the read begins, through the read's test hook.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>

#include "base/errors.h"
#include "run_tool.h"
#include "store/bitmap_data.h"
#include "support/scratch_directory.h"
#include "support/whole_file.h"

namespace zeb_tool {
namespace {

namespace fs = std::filesystem;

constexpr char kFirstFile[] = "zeb_5_2_2_1_0_0_0.gray";
constexpr char kSecondFile[] = "zeb_5_2_2_2_0_0_0.gray";

// The page's text between the start of a row and its end.
std::string rowOf(const std::string& page, int id) {
  const std::string start = "<tr id=\"bitmap-" + std::to_string(id) + "\"";
  const std::size_t at = page.find(start);
  if (at == std::string::npos) {
    return "";
  }
  return page.substr(at, page.find("</tr>", at) - at);
}

struct UnreadCase {
  const char* what;
  std::function<void(const fs::path&)> change;  // of the first bitmap's file
  const char* reason;  // what the row and the note say, after "no picture: "
};

TEST(SheetUnreadTest, AFileChangedAfterTheListingCostsItsRowThePicture) {
  const UnreadCase cases[] = {
      {"cut short", [](const fs::path& file) { fs::resize_file(file, 3); },
       "bitmap 1 (3 gray, 2x2, 1 byte a pixel) takes 4 bytes of pixel data; "
       "its file has 3"},
      {"replaced by a folder",
       [](const fs::path& file) {
         fs::remove(file);
         fs::create_directory(file);
       },
       "the library reported 2 failures while opening bitmap 1 to read (see "
       "above)"},
  };
  for (const UnreadCase& unread : cases) {
    SCOPED_TRACE(unread.what);
    zeb_test::ScratchDirectory scratch("zeb-sheet-unread");
    const fs::path store = scratch.path() / "store";
    const fs::path page = scratch.path() / "page.html";
    for (const char* id : {"1", "2"}) {
      ASSERT_EQ(refusalOf({"-q", "--store", store.string(), "new", id, "gray",
                           "2x2"}),
                "");
    }
    ASSERT_TRUE(zeb_test::writeWholeFile(store / kFirstFile, "abcd"));
    ASSERT_TRUE(zeb_test::writeWholeFile(store / kSecondFile, "wxyz"));
    ASSERT_TRUE(zeb_test::writeWholeFile(page, "an older page"));
    bool changed = false;
    setReadHookForTests([&](int bitmapId) {
      if (bitmapId == 1 && !changed) {
        changed = true;
        unread.change(store / kFirstFile);
      }
    });
    std::ostringstream errors;
    std::streambuf* const standardError = std::cerr.rdbuf(errors.rdbuf());
    int status = -1;
    std::string refusal;
    try {
      status = runTool(
          {"-q", "--store", store.string(), "sheet", "--out", page.string()});
    } catch (const std::exception& error) {
      refusal = error.what();
    }
    std::cerr.rdbuf(standardError);
    setReadHookForTests(nullptr);
    ASSERT_TRUE(changed) << "the read never began";
    ASSERT_EQ(refusal, "");
    EXPECT_EQ(status, kExitOk);
    const std::string text = zeb_test::readWholeFile(page);
    const std::string first = rowOf(text, 1);
    const std::string placeholder =
        "<div class=\"placeholder\">no picture: " + std::string(unread.reason);
    EXPECT_NE(first.find(placeholder), std::string::npos) << first;
    EXPECT_EQ(first.find("<img"), std::string::npos) << first;
    EXPECT_NE(rowOf(text, 2).find("<noscript><img src=\"data:image/png"),
              std::string::npos)
        << rowOf(text, 2);
    EXPECT_EQ(errors.str().rfind("zeb sheet: bitmap 1 has no picture on the "
                                 "page: " +
                                     std::string(unread.reason),
                                 0),
              0u)
        << errors.str();
    EXPECT_EQ(errors.str().find("bitmap 2"), std::string::npos) << errors.str();
  }
}

}  // namespace
}  // namespace zeb_tool
