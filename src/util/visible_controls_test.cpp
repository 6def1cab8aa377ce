/*
 * Checks the caret form on chosen strings, then sends all 256 byte values through it to check the
 * length and that no control is left.
 */
#include "util/visible_controls.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(VisibleControls, ShowsControlsWithACaretAndLeavesTheRest) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"Jane Caller", "Jane Caller"},
      {std::string("\0", 1), "^@"},
      {"\x01\x1a\x1b\x1f", "^A^Z^[^_"},
      {"a\tb\rc\nd", "a^Ib^Mc^Jd"},
      {"\x7f", "^?"},
      {"\x1b[2J", "^[[2J"},
      {"^ ~ \x80\xfe\xff", "^ ~ \x80\xfe\xff"},  // a caret and the upper half stay
  };
  for (const auto& [text, shown] : cases) EXPECT_EQ(VisibleControls(text), shown) << text;
}

// Whatever the text, what comes out holds no control byte.
TEST(VisibleControls, NoByteGivesAControl) {
  std::string every;
  // The counter is an int because a uint8_t would wrap to 0 and never reach 256.
  for (int byte = 0; byte < 256; ++byte) every.push_back(static_cast<char>(byte));
  const std::string shown = VisibleControls(every);
  // The 32 bytes below the space and 127 each take two bytes instead of one, so 256 grows by 33.
  EXPECT_EQ(shown.size(), 256u + 33u);
  for (const char c : shown) {
    const auto byte = static_cast<unsigned char>(c);
    EXPECT_TRUE(byte >= 32 && byte != 127) << int{byte};
  }
}

}  // namespace
