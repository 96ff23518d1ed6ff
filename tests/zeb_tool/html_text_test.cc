// Names as page text: nothing of them is markup, and every byte shows.
#include "output/html_text.h"

#include <gtest/gtest.h>

#include <string>

namespace zeb_tool {
namespace {

TEST(HtmlTextTest, NamesAreTextOnly) {
  // A literal backslash is doubled, so the typed text \x01 cannot be mistaken for the escaped
  // control byte. A broken sequence is escaped byte by byte and reading resumes right behind it,
  // which is why a less-than sign after a stray lead byte still becomes an entity.
  const struct {
    const char* what;
    std::string bytes;
    std::string shown;
  } cases[] = {
      {"plain", "zeb_5_1_1_1_0_0_0.gray", "zeb_5_1_1_1_0_0_0.gray"},
      {"markup", "<script>&", "&lt;script&gt;&amp;"},
      {"quotes", "\"'", "&quot;&#39;"},
      {"backslash", "a\\x01", "a\\\\x01"},
      {"controls", std::string("\x01\t\n\x1b\x7f", 5),
       "\\x01\\x09\\x0A\\x1B\\x7F"},
      {"a zero byte", std::string("a\0b", 3), "a\\x00b"},
      {"UTF-8", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80",
       "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"},
      {"C1 control", "\xc2\x85", "\\xC2\\x85"},
      {"no UTF-8", "\xff\xfe", "\\xFF\\xFE"},
      {"overlong", "\xc0\xaf", "\\xC0\\xAF"},
      {"surrogate", "\xed\xa0\x80", "\\xED\\xA0\\x80"},
      {"beyond U+10FFFF", "\xf4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
      {"cut short", "\xe2\x82", "\\xE2\\x82"},
      {"a lead then markup", "\xe2<", "\\xE2&lt;"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(htmlText(c.bytes), c.shown) << c.what;
  }
}

TEST(HtmlTextTest, Base64AsRfc4648) {
  // Rows of one to six letters cover both padding lengths. The last row has a zero byte and bytes
  // above 127: FF 00 FB splits into the six-bit values 63, 48, 3 and 59, giving /wD7.
  const struct {
    std::string bytes;
    const char* text;
  } cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {std::string("\xff\x00\xfb", 3), "/wD7"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(base64(c.bytes), c.text) << c.text;
  }
}

}  // namespace
}  // namespace zeb_tool
