#include "platform/console/cell_screen.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>

namespace platform::console {
namespace {

CellScreen Fresh() {
  CellScreen screen;
  ResetScreen(screen);
  return screen;
}

void Write(CellScreen& screen, std::string_view bytes) {
  for (const char byte : bytes) WriteTeletype(screen, static_cast<uint8_t>(byte));
}

std::string RowText(const CellScreen& screen, int row) {
  std::string text;
  for (const Cell& cell : screen.cells[row]) text += static_cast<char>(cell.character);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

TEST(CellScreen, WrapsAtColumn80IntoTheNextRow) {
  CellScreen screen = Fresh();
  Write(screen, std::string(79, 'a') + "bc");
  EXPECT_EQ(screen.cells[0][79].character, 'b');
  EXPECT_EQ(screen.cells[1][0].character, 'c');
  EXPECT_EQ(screen.column, 1);
  EXPECT_EQ(screen.row, 1);
}

TEST(CellScreen, TheEightiethCharacterMovesTheCursorOnAtOnce) {
  CellScreen screen = Fresh();
  Write(screen, std::string(80, 'x'));
  EXPECT_EQ(screen.column, 0);
  EXPECT_EQ(screen.row, 1);
}

TEST(CellScreen, LineFeedOnTheLastRowScrollsWithTheTextAttribute) {
  CellScreen screen = Fresh();
  Write(screen, "top\r\nsecond");
  screen.row = 24;
  screen.column = 0;
  Write(screen, "bottom");
  screen.attribute = 0x1e;
  const uint32_t scrollsBefore = screen.scrolls;
  Write(screen, "\n");
  EXPECT_EQ(screen.scrolls, scrollsBefore + 1);
  EXPECT_EQ(RowText(screen, 0), "second");
  EXPECT_EQ(RowText(screen, 23), "bottom");
  EXPECT_EQ(RowText(screen, 24), "");
  EXPECT_EQ(screen.cells[24][0].attribute, 0x1e);
  EXPECT_EQ(screen.cells[23][0].attribute, 7);
  // LF keeps the column; CR alone goes back to it.
  EXPECT_EQ(screen.row, 24);
  EXPECT_EQ(screen.column, 6);
}

TEST(CellScreen, WritingTheLastCellScrolls) {
  CellScreen screen = Fresh();
  screen.row = 24;
  screen.column = 79;
  Write(screen, "z");
  EXPECT_EQ(screen.cells[23][79].character, 'z');
  EXPECT_EQ(screen.row, 24);
  EXPECT_EQ(screen.column, 0);
}

// Bytes written one by one to a fresh screen, and where they leave it.
struct ControlCase {
  std::string_view bytes;
  int column, row;
  std::string_view firstRow;
  uint32_t bells;
};

void ExpectEach(void (*write)(CellScreen&, uint8_t), std::initializer_list<ControlCase> cases) {
  for (const ControlCase& c : cases) {
    CellScreen screen = Fresh();
    for (const char byte : c.bytes) write(screen, static_cast<uint8_t>(byte));
    EXPECT_EQ(screen.column, c.column) << c.bytes;
    EXPECT_EQ(screen.row, c.row) << c.bytes;
    EXPECT_EQ(RowText(screen, 0), c.firstRow) << c.bytes;
    EXPECT_EQ(screen.bells, c.bells) << c.bytes;
    EXPECT_EQ(screen.attribute, 7) << c.bytes;
  }
}

TEST(CellScreen, ControlCharactersMoveTheCursor) {
  ExpectEach(WriteTeletype, {
      {"abc\b", 2, 0, "abc", 0},            // backspace moves, erases nothing
      {"\b\b", 0, 0, "", 0},                // not past column 1
      {"ab\rX", 1, 0, "Xb", 0},             // carriage return
      {"ab\nc", 3, 1, "ab", 0},             // line feed keeps the column
      {"a\x07" "b", 2, 0, "ab", 1},         // the bell rings, takes no cell
      {"a\tb", 9, 0, "a       b", 0},       // tab to the next multiple of 8
      {"\x01\x1b\x7f", 3, 0, "\x01\x1b\x7f", 0},  // other codes are glyphs
  });
}

// The standard screen output acts on four controls only: a tab, an ESC and
// what follows it are each one cell, and nothing is erased or moved.
TEST(CellScreen, TheStandardOutputActsOnBackspaceLineFeedCarriageReturnAndBellOnly) {
  ExpectEach(WriteStandardOutput, {
      {"abc\b", 2, 0, "abc", 0},
      {"\b\b", 0, 0, "", 0},
      {"ab\rX", 1, 0, "Xb", 0},
      {"ab\nc", 3, 1, "ab", 0},
      {"a\x07" "b", 2, 0, "ab", 1},
      {"a\tb", 3, 0, "a\tb", 0},
      {"\x1b[2J", 4, 0, "\x1b[2J", 0},
      {"\x1b[1;31mX", 8, 0, "\x1b[1;31mX", 0},
      {"\x01\x0c\x7f", 3, 0, "\x01\x0c\x7f", 0},
  });
}

TEST(CellScreen, TabAtTheEndOfARowWraps) {
  CellScreen screen = Fresh();
  screen.column = 77;
  Write(screen, "\t");
  EXPECT_EQ(screen.column, 0);
  EXPECT_EQ(screen.row, 1);
}

TEST(CellScreen, DirtyRowsFollowRealChanges) {
  CellScreen screen = Fresh();
  screen.dirtyRows = 0;
  SetCell(screen, 3, 2, Cell{'q', 7});
  EXPECT_EQ(screen.dirtyRows, 1u << 2);
  screen.dirtyRows = 0;
  SetCell(screen, 3, 2, Cell{'q', 7});  // the same cell again
  SetCell(screen, 80, 2, Cell{'q', 7});  // out of range
  EXPECT_EQ(screen.dirtyRows, 0u);
}

}  // namespace
}  // namespace platform::console
