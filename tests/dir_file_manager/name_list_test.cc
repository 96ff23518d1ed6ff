// The manager's byte-order sort, fed names in an order a folder listing may
// give them: it compares 8 bytes at a time, so the cases are names that tie
// on their first 8 bytes (or 16), shorter and longer ones, and bytes above
// 0x7F.
#include "name_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zeb_host {
namespace {

std::vector<std::string> sorted(const std::vector<std::string>& listed) {
  NameList names;
  for (const std::string& name : listed) names.add(name);
  names.sort();
  const std::unique_ptr<const std::string> bytes = names.takeBytes();
  std::vector<std::string> out;
  for (std::size_t index = 0; index < names.size(); ++index) {
    out.emplace_back(names.at(*bytes, index));
  }
  return out;
}

TEST(NameListTest, SortsIntoByteOrderWhateverOrderTheNamesComeIn) {
  struct Case {
    const char* label;
    std::vector<std::string> listed;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"a name before the longer one it begins, which comes first",
       {"abcdefghX", "abcdefgh"},
       {"abcdefgh", "abcdefghX"}},
      {"exactly two names that tie on their first 8 bytes",
       {"zeb_5_640_480_9_0_0_0.gray", "zeb_5_640_480_1_0_0_0.gray"},
       {"zeb_5_640_480_1_0_0_0.gray", "zeb_5_640_480_9_0_0_0.gray"}},
      {"ties on 16 bytes, and names that share no beginning",
       {"zeb_5_640_480_12_0_0_0.gray", ".zeb-lock",
        "zeb_5_640_480_1_0_0_0.grayx", "zeb_5_640_480_1_0_0_0.gray",
        "abcdefghabcdefghZ", "abcdefghabcdefgh", "b"},
       {".zeb-lock", "abcdefghabcdefgh", "abcdefghabcdefghZ", "b",
        "zeb_5_640_480_12_0_0_0.gray", "zeb_5_640_480_1_0_0_0.gray",
        "zeb_5_640_480_1_0_0_0.grayx"}},
      {"bytes above 0x7F sort after ASCII",
       {"abcdefgh\xc3\xa9", "abcdefghz", "\xff", "abcdefgh"},
       {"abcdefgh", "abcdefghz", "abcdefgh\xc3\xa9", "\xff"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(sorted(c.listed), c.expected);
  }
}

}  // namespace
}  // namespace zeb_host
