#include "platform/code_page.h"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

TEST(CodePage, EveryByteButNulComesBackFromItsGlyph) {
  std::string all;
  for (int character = 1; character < 0x100; ++character) all += static_cast<char>(character);
  std::string back;
  ASSERT_TRUE(Utf8ToCp437(Cp437ToUtf8(all), back));
  EXPECT_EQ(back, all);
}

TEST(CodePage, NamesBothWays) {
  struct Case {
    std::string cp437;
    std::string utf8;
  };
  const Case cases[] = {
      {"JOHN SMITH", "JOHN SMITH"},
      {"J\x94RG M\x81LLER", "J\xc3\xb6RG M\xc3\xbcLLER"},     // JöRG MüLLER
      {"\xe1" "ETA", "\xc3\x9f" "ETA"},                        // ß
      {"\x01", "\xe2\x98\xba"},                                // the smiling face
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Cp437ToUtf8(c.cp437), c.utf8);
    std::string back = "left over";
    EXPECT_TRUE(Utf8ToCp437(c.utf8, back)) << c.utf8;
    EXPECT_EQ(back, c.cp437);
  }
}

TEST(CodePage, TextThatIsNotCodePage437IsRefused) {
  const std::string cases[] = {
      "\xe2\x82\xac",          // the euro sign, which the code page lacks
      "A\xff",                 // not UTF-8
      "\xc3",                  // cut short
      "\xc0\x81",              // overlong
      "\xed\xa0\x80",          // a surrogate
      "\xf4\x90\x80\x80",      // past U+10FFFF
      "\xe4\xb8\xad",          // a CJK character
  };
  for (const std::string& text : cases) {
    std::string out = "left over";
    EXPECT_FALSE(Utf8ToCp437(text, out)) << text;
    EXPECT_EQ(out, "");
  }
}

}  // namespace
}  // namespace platform
