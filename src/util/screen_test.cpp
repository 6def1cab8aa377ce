/*
 * Checks direct cell output by drawing through the screen functions and reading the cells back
 * with ReadCell, comparing characters and attributes. The fixture runs InitVideo before each test,
 * and untouched cells are expected to be spaces in attribute 7. Tests that draw more than once
 * call Reset in between, so that cells from an earlier drawing cannot satisfy a later check.
 */
#include "util/screen.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/console.h"
#include "platform/testing.h"

namespace {

using platform::Cell;
using platform::ReadCell;

// The text of cells from (column, row) on, `count` cells in buffer order.
std::string CellText(int column, int row, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    // Zero-based index, so a run crosses row ends as the buffer does: from (70, 4), i = 11 gives
    // 240 + 69 + 11 = 320, which is column 1 of row 5.
    int cell = (row - 1) * 80 + column - 1 + i;
    text += static_cast<char>(ReadCell(cell % 80 + 1, cell / 80 + 1).character);
  }
  return text;
}

// The attribute counts too: a space written in another colour is not blank.
bool CellIsBlank(int column, int row) {
  Cell cell = ReadCell(column, row);
  return cell.character == ' ' && cell.attribute == 7;
}

class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override { InitVideo(); }
};

TEST_F(ScreenTest, InitVideoFindsAColourVga) {
  EXPECT_EQ(VideoSegment, 0xB800);
  EXPECT_TRUE(IsEgaOrVga());
  EXPECT_FALSE(SnowCheck);
}

TEST_F(ScreenTest, MakeAttrIsBackgroundTimesSixteenPlusForeground) {
  EXPECT_EQ(MakeAttr(14, 1), 0x1E);
  EXPECT_EQ(MakeAttr(7, 0), 0x07);
  EXPECT_EQ(MakeAttr(15, 15), 0xFF);
  // 17 * 16 + 2 is 274, and the cast to uint8_t leaves 18.
  EXPECT_EQ(MakeAttr(2, 17), 0x12);  // kept to 8 bits
}

TEST_F(ScreenTest, RepeatCharCounts) {
  const std::pair<int, std::string> cases[] = {
      {0, ""}, {1, "-"}, {3, "---"}, {80, std::string(80, '-')}, {81, "-"}, {255, "-"},
  };
  for (const auto& [count, expected] : cases) {
    EXPECT_EQ(RepeatChar(static_cast<uint8_t>(count), '-'), expected) << count;
  }
}

TEST_F(ScreenTest, DirectWriteRunsOnIntoTheNextRow) {
  platform::MoveCursor(5, 10);
  // Twenty letters from column 70: eleven reach column 80 and nine go on in row 5.
  DirectWrite(70, 4, 0x1E, "ABCDEFGHIJKLMNOPQRST");
  for (int column = 70; column <= 80; ++column) {
    EXPECT_EQ(ReadCell(column, 4).attribute, 0x1E) << column;
  }
  for (int column = 1; column <= 9; ++column) {
    EXPECT_EQ(ReadCell(column, 5).attribute, 0x1E) << column;
  }
  EXPECT_EQ(CellText(70, 4, 20), "ABCDEFGHIJKLMNOPQRST");
  EXPECT_TRUE(CellIsBlank(69, 4));
  EXPECT_TRUE(CellIsBlank(10, 5));
  EXPECT_EQ(CursorX(), 5);
  EXPECT_EQ(CursorY(), 10);
  EXPECT_EQ(platform::testing::TakeConsoleOutput(), "");
}

TEST_F(ScreenTest, DirectWritePastTheLastCellIsDropped) {
  // Six characters fit. The other four get indexes 2000 to 2003, and the blank (1, 1) shows that
  // they do not wrap to the top.
  DirectWrite(75, 25, 0x70, "0123456789");
  EXPECT_EQ(CellText(75, 25, 6), "012345");
  EXPECT_EQ(ReadCell(80, 25).attribute, 0x70);
  EXPECT_TRUE(CellIsBlank(1, 1));
}

TEST_F(ScreenTest, ColourWriteCutsToEightyCells) {
  std::string text;
  for (int i = 0; i < 100; ++i) text += static_cast<char>('A' + i % 26);
  ColourWrite(1, 1, 14, 1, text);
  EXPECT_EQ(CellText(1, 1, 80), text.substr(0, 80));
  EXPECT_EQ(ReadCell(80, 1).attribute, 0x1E);
  for (int column = 1; column <= 80; ++column) EXPECT_TRUE(CellIsBlank(column, 2)) << column;
}

TEST_F(ScreenTest, DrawHorizontalLineStyles) {
  for (int style = 0; style <= 10; ++style) {
    platform::testing::Reset();
    DrawHorizontal(3, 5, 7, 14, 1, style);
    bool doubleLine = style == 2 || style == 4 || style == 7 || style == 9;
    uint8_t expected = doubleLine ? 205 : 196;
    for (int column = 3; column <= 5; ++column) {
      EXPECT_EQ(ReadCell(column, 7).character, expected) << "style " << style;
      EXPECT_EQ(ReadCell(column, 7).attribute, 0x1E);
    }
    EXPECT_TRUE(CellIsBlank(2, 7));
    EXPECT_TRUE(CellIsBlank(6, 7));
  }
}

TEST_F(ScreenTest, DrawHorizontalTakesColumnsInEitherOrder) {
  // The count is 80, the largest that RepeatChar still repeats; 81 would shrink the line to one
  // cell.
  DrawHorizontal(80, 1, 3, 14, 1, 2);
  std::string reversed = CellText(1, 3, 80);
  platform::testing::Reset();
  DrawHorizontal(1, 80, 3, 14, 1, 2);
  EXPECT_EQ(CellText(1, 3, 80), reversed);
  EXPECT_EQ(reversed, std::string(80, '\xcd'));
  EXPECT_TRUE(CellIsBlank(1, 4));
  EXPECT_TRUE(CellIsBlank(80, 2));
}

TEST_F(ScreenTest, CharAtAndCursorFollowTheConsole) {
  platform::ConsoleWrite("Enter Option: 1");
  // Fifteen characters from column 1 leave the cursor on column 16, so the loop below reads
  // columns 1 to 15.
  EXPECT_EQ(CursorX(), 16);
  EXPECT_EQ(CursorY(), 1);
  std::string line;
  for (int column = 1; column < CursorX(); ++column) line += static_cast<char>(CharAt(column, 1));
  EXPECT_EQ(line, "Enter Option: 1");
  // Z is not a hexadecimal digit, so the escape ends at b3 and the string holds two bytes.
  DirectWrite(1, 2, 0x1E, "\xb3Z");
  EXPECT_EQ(CharAt(1, 2), 0xB3);
  EXPECT_EQ(CharAt(2, 2), 'Z');
  EXPECT_EQ(CharAt(81, 1), 0xB3);  // the offset of column 1, row 2
}

}  // namespace
