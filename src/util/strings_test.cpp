/*
 * Checks the text operations mostly through tables: each row holds the arguments and the expected
 * result, and a loop feeds the rows to the function under test. The failure messages quote the
 * row's input, since one assertion serves many rows. Separate checks use texts of 256 or 300 bytes
 * to cover the cut to 255.
 */
#include "util/strings.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Selects the function a row is run through, so that one table can cover all three alignments.
enum class Align { kLeft, kCentre, kRight };

// The width is an int here and is cast to uint8_t at the call, so rows must stay within 0 to 255.
struct AlignCase {
  Align align;
  std::string text;
  int width;
  char fill;
  std::string expected;
};

TEST(AlignTest, PlacesTextInFieldOfExactWidth) {
  const AlignCase cases[] = {
      {Align::kLeft, "ABCDEF", 3, '.', "ABC"},
      {Align::kLeft, "AB", 5, '.', "AB..."},
      {Align::kLeft, "", 4, '-', "----"},
      {Align::kLeft, "AB", 0, '.', ""},
      {Align::kCentre, "AB", 5, '*', "*AB**"},
      {Align::kCentre, "AB", 6, '*', "**AB**"},
      {Align::kCentre, "ABCDE", 2, '*', "BC"},
      {Align::kCentre, "ABCDEF", 3, '*', "BCD"},
      {Align::kCentre, "ABCDEFG", 4, '*', "BCDE"},
      {Align::kCentre, "ABC", 3, '*', "ABC"},
      {Align::kCentre, "", 3, '*', "***"},
      {Align::kRight, "1234", 2, '0', "12"},
      {Align::kRight, "7", 2, '0', "07"},
      {Align::kRight, "AB", 5, ' ', "   AB"},
      {Align::kRight, "AB", 2, ' ', "AB"},
      {Align::kRight, "AB", 0, ' ', ""},
  };
  for (const AlignCase& c : cases) {
    std::string got;
    switch (c.align) {
      case Align::kLeft: got = AlignLeft(c.text, static_cast<uint8_t>(c.width), c.fill); break;
      case Align::kCentre: got = AlignCentre(c.text, static_cast<uint8_t>(c.width), c.fill); break;
      case Align::kRight: got = AlignRight(c.text, static_cast<uint8_t>(c.width), c.fill); break;
    }
    // The alignment prints as its enum number: 0 for left, 1 for centre, 2 for right.
    EXPECT_EQ(got, c.expected) << "text '" << c.text << "' width " << c.width
                               << " align " << static_cast<int>(c.align);
  }
}

TEST(AlignTest, TextsBeyond255AreCutFirst) {
  std::string longText(300, 'x');
  longText[255] = 'y';  // the first character past the cut
  EXPECT_EQ(AlignLeft(longText, 255, '.'), std::string(255, 'x'));
  EXPECT_EQ(AlignRight(longText, 255, '.'), std::string(255, 'x'));
  // Centring the 255 kept characters in 5 drops 125 at the left.
  std::string marked(300, 'x');
  // (255 - 5) / 2 is 125, so indexes 125 to 129 survive and the markers sit at both ends of the
  // result. Centring all 300 characters would start at index 147 and show neither marker.
  marked[125] = 'A';
  marked[129] = 'Z';
  EXPECT_EQ(AlignCentre(marked, 5, '.'), "AxxxZ");
}

TEST(UpperTextTest, OnlyAsciiLettersChange) {
  // The punctuation holds the neighbours of the letter ranges: ` and { lie just outside a to z, @
  // and [ just outside A to Z. The last two bytes are above 127 and must come through unchanged.
  std::string text = "az AZ 09 `{@[ \xe9\x81";
  EXPECT_EQ(UpperText(text), "AZ AZ 09 `{@[ \xe9\x81");
  EXPECT_EQ(UpperText(""), "");
  EXPECT_EQ(UpperText(std::string(300, 'a')), std::string(255, 'A'));
}

TEST(TrimCharTest, ModesRemoveTheCharacter) {
  struct Case {
    char mode;
    char character;
    std::string text;
    std::string expected;
  };
  // Covers the modes in both cases, two unknown modes that keep the text, texts made up wholly of
  // the removed character, and an inner blank that trimming at the left must leave alone.
  const Case cases[] = {
      {'b', ' ', "  12  ", "12"},
      {'B', ' ', "  12  ", "12"},
      {'L', ' ', "  12  ", "12  "},
      {'l', ' ', "  12  ", "12  "},
      {'R', ' ', "  12  ", "  12"},
      {'r', ' ', "  12  ", "  12"},
      {'A', '-', "1-2-3", "123"},
      {'a', '-', "--1--", "1"},
      {'X', ' ', "  12  ", "  12  "},
      {' ', ' ', " 1 ", " 1 "},
      {'B', ' ', "    ", ""},
      {'L', '0', "000", ""},
      {'R', '0', "", ""},
      {'A', '1', "1111", ""},
      {'L', ' ', "1 2", "1 2"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TrimChar(c.mode, c.character, c.text), c.expected)
        << "mode '" << c.mode << "' char '" << c.character << "' text '" << c.text << "'";
  }
}

TEST(NumberTextTest, DecimalWithoutPaddingOrPlus) {
  // INT32_MIN can be written but not read back: ParseNumber refuses its text because the magnitude
  // reaches 2^31.
  const std::pair<int32_t, std::string> cases[] = {
      {0, "0"},         {-5, "-5"},
      {7, "7"},         {1000, "1000"},
      {2147483647, "2147483647"},
      {INT32_MIN, "-2147483648"},
  };
  for (const auto& [number, expected] : cases) EXPECT_EQ(NumberText(number), expected);
}

// Each row fills both result fields, but the loop compares only the one that applies and expects 0
// in the other output.
struct ParseCase {
  std::string text;
  bool ok;
  int32_t value;  // when ok
  int failPos;    // when not ok
};

TEST(ParseNumberTest, RuleTable) {
  // Hexadecimal rows go up to a full 32-bit pattern, so "$80000000" is INT32_MIN, while decimal
  // rows stop at 2147483647 with either sign. Blanks are accepted only before the sign: "- 1"
  // fails at position 2 and "12 " at position 3.
  const ParseCase cases[] = {
      {" 12", true, 12, 0},
      {"12", true, 12, 0},
      {"0", true, 0, 0},
      {"007", true, 7, 0},
      {"-7", true, -7, 0},
      {"+5", true, 5, 0},
      {"   -30", true, -30, 0},
      {"$1F", true, 31, 0},
      {"$1f", true, 31, 0},
      {"-$10", true, -16, 0},
      {"$FFFFFFFF", true, -1, 0},
      {"$7FFFFFFF", true, 2147483647, 0},
      {"$80000000", true, INT32_MIN, 0},
      {"$000000001", true, 1, 0},  // leading zeros need no bits
      {"-$FFFFFFFF", true, 1, 0},
      {"2147483647", true, 2147483647, 0},
      {"-2147483647", true, -2147483647, 0},
      // failures: the position of the offending character, or one past the end
      {"", false, 0, 1},
      {"   ", false, 0, 4},
      {"+", false, 0, 2},
      {"-", false, 0, 2},
      {" -", false, 0, 3},
      {"$", false, 0, 2},
      {"-$", false, 0, 3},
      {"12 ", false, 0, 3},
      {"1x2", false, 0, 2},
      {"- 1", false, 0, 2},
      {"+-1", false, 0, 2},
      {"$G", false, 0, 2},
      {"$1G", false, 0, 3},
      {"$-1", false, 0, 2},
      {"\t1", false, 0, 1},
      {"abc", false, 0, 1},
      {"1.5", false, 0, 2},
      {"2147483648", false, 0, 10},    // the magnitude reaches 2^31
      {"-2147483648", false, 0, 11},   // with a sign too
      {"99999999999", false, 0, 10},
      {"$100000000", false, 0, 10},    // needs 33 bits
      {"$FFFFFFFFF", false, 0, 10},
  };
  for (const ParseCase& c : cases) {
    // No row expects either starting value, so the checks pass only when ParseNumber sets both
    // outputs, on success and on failure.
    int32_t value = 12345;
    int failPos = -1;
    bool ok = ParseNumber(c.text, value, failPos);
    EXPECT_EQ(ok, c.ok) << "'" << c.text << "'";
    if (c.ok) {
      EXPECT_EQ(value, c.value) << "'" << c.text << "'";
      EXPECT_EQ(failPos, 0) << "'" << c.text << "'";
    } else {
      EXPECT_EQ(value, 0) << "'" << c.text << "'";
      EXPECT_EQ(failPos, c.failPos) << "'" << c.text << "'";
    }
  }
}

TEST(TextToIntTest, LowSixteenBitsOrZero) {
  // Zero comes about in different ways: "65536" parses but its low 16 bits are 0, while
  // "2147483648" does not parse at all. "-32769" is 0xFFFF7FFF, whose low half 0x7FFF is 32767.
  const std::pair<std::string, int16_t> cases[] = {
      {"", 0},          {"abc", 0},      {"12 ", 0},        {" 42", 42},
      {"-1", -1},       {"32767", 32767}, {"32768", -32768}, {"65535", -1},
      {"65536", 0},     {"70000", 4464},  {"$FFFF", -1},     {"-32769", 32767},
      {"2147483648", 0},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(TextToInt(text), expected) << "'" << text << "'";
}

TEST(CutTextTest, KeepsTheFirstCharacters) {
  EXPECT_EQ(CutText("abcdef", 3), "abc");
  EXPECT_EQ(CutText("ab", 30), "ab");
  // Without a second argument the limit is kMaxText, so one byte of the 256 is lost.
  EXPECT_EQ(CutText(std::string(256, 'q')).size(), 255u);
}

}  // namespace
