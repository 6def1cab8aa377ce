/*
 * Checks the code page tables in both directions, and the UTF-8 made from them, on sample glyphs
 * and on the whole high half.
 */
#include "platform/console/cp437.h"

#include <gtest/gtest.h>

namespace platform::console {
namespace {

TEST(Cp437, GlyphsAsUnicode) {
  struct Case {
    uint8_t character;
    char16_t point;
  };
  const Case cases[] = {
      {0x00, u' '},    {0x01, u'\u263a'}, {0x07, u'\u2022'}, {0x1b, u'\u2190'}, {'A', u'A'},
      {0x7f, u'\u2302'}, {0x80, u'\u00c7'}, {0x9e, u'\u20a7'}, {0xb0, u'\u2591'}, {0xc4, u'\u2500'},
      {0xcd, u'\u2550'}, {0xdb, u'\u2588'}, {0xe1, u'\u00df'}, {0xe6, u'\u00b5'}, {0xfe, u'\u25a0'},
      {0xff, u'\u00a0'},
  };
  for (const Case& c : cases) EXPECT_EQ(Cp437ToUnicode(c.character), c.point) << int(c.character);
}

TEST(Cp437, TheHighHalfMapsBothWays) {
  // The counter is an int because a uint8_t would wrap from ffh to 0 and the loop would not end.
  for (int character = 0x80; character < 0x100; ++character) {
    EXPECT_EQ(UnicodeToCp437(Cp437ToUnicode(static_cast<uint8_t>(character))), character);
  }
  EXPECT_EQ(UnicodeToCp437(u'\u20ac'), -1);
  EXPECT_EQ(UnicodeToCp437(0x263a), -1);  // the control glyphs are not typed
}

TEST(Cp437, Utf8Encoding) {
  // The three characters take one, two and three bytes in UTF-8, appended to the same string.
  std::string out;
  AppendCp437AsUtf8(out, 'z');
  AppendCp437AsUtf8(out, 0x82);
  AppendCp437AsUtf8(out, 0xc9);
  EXPECT_EQ(out, "z\xc3\xa9\xe2\x95\x94");
}

}  // namespace
}  // namespace platform::console
