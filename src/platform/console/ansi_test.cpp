/*
 * Feeds byte strings to the escape interpreter and checks the cells, cursor and attribute it
 * leaves behind. The helper Screen pairs a cell screen with its interpreter state, so a sequence
 * left open by one write can go on in the next. The table test gives each case a new Screen, the
 * cut test compares split writes with one whole write, and the last test changes the attribute
 * between two writes without telling the interpreter.
 */
#include "platform/console/ansi.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace platform::console {
namespace {

struct Screen {
  CellScreen cells;
  AnsiState ansi;
  Screen() {
    ResetScreen(cells);
    ResetAnsi(ansi);
  }
  void Write(std::string_view bytes) { AnsiWrite(ansi, cells, bytes); }
  // Trailing blanks are dropped so a short literal can match a full row; attributes play no part
  // in the comparison.
  std::string Row(int row) const {
    std::string text;
    for (const Cell& cell : cells.cells[row]) text += static_cast<char>(cell.character);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
  }
};

struct CellCheck {
  int column, row;  // from 0
  char character;
  uint8_t attribute;
};

// An empty `cells` list means only the cursor and attribute are checked. `attribute` is the one
// left for later output, which can differ from that of cells already written.
struct Case {
  std::string_view bytes;
  int column, row;  // the cursor afterwards, from 0
  uint8_t attribute;
  std::vector<CellCheck> cells;
};

// Escape colours and attribute bits number red and blue differently: 31 gives 4 and 44 gives
// background 1. So 1;33;44 becomes 0x08 for bold, 6 for yellow and 0x10 for blue, together 0x1e.
// With 34;47;7 the plain value 0x71 has its halves swapped to 0x17.
TEST(Ansi, SequencesActOnCellsCursorAndAttribute) {
  const Case cases[] = {
      // Attributes and colours.
      {"\x1b[1mA", 1, 0, 0x0f, {{0, 0, 'A', 0x0f}}},
      {"\x1b[5mA", 1, 0, 0x87, {{0, 0, 'A', 0x87}}},
      {"\x1b[31mA", 1, 0, 0x04, {{0, 0, 'A', 0x04}}},
      {"\x1b[1;33;44mA", 1, 0, 0x1e, {{0, 0, 'A', 0x1e}}},
      {"\x1b[32;1m", 0, 0, 0x0a, {}},
      {"\x1b[46;30m", 0, 0, 0x30, {}},
      {"\x1b[1;31m\x1b[0mA", 1, 0, 0x07, {{0, 0, 'A', 0x07}}},
      {"\x1b[1;31m\x1b[mA", 1, 0, 0x07, {}},      // no parameter is 0
      {"\x1b[7m", 0, 0, 0x70, {}},                 // reverse
      {"\x1b[34;47;7m", 0, 0, 0x17, {}},           // reverse of blue on white
      {"\x1b[7;31m", 0, 0, 0x40, {}},              // colour set while reversed
      {"\x1b[7m\x1b[27m", 0, 0, 0x07, {}},
      {"\x1b[33;44;8m", 0, 0, 0x11, {}},           // concealed
      {"\x1b[1;5;22;25m", 0, 0, 0x07, {}},
      {"\x1b[4m", 0, 0, 0x07, {}},                 // underline: none in colour
      {"\x1b[36;45;39;49m", 0, 0, 0x07, {}},
      // Position.
      {"\x1b[5;10H", 9, 4, 0x07, {}},
      {"\x1b[5;10f", 9, 4, 0x07, {}},
      {"x\x1b[H", 0, 0, 0x07, {}},
      {"\x1b[;7H", 6, 0, 0x07, {}},
      {"\x1b[99;99H", 79, 24, 0x07, {}},
      {"\x1b[0;0H", 0, 0, 0x07, {}},
      // Moves, stopping at the edges.
      {"\x1b[10;10H\x1b[3A", 9, 6, 0x07, {}},
      {"\x1b[10;10H\x1b[B", 9, 10, 0x07, {}},
      {"\x1b[10;10H\x1b[5C", 14, 9, 0x07, {}},
      {"\x1b[10;10H\x1b[2D", 7, 9, 0x07, {}},
      {"\x1b[50A\x1b[50D", 0, 0, 0x07, {}},
      {"\x1b[50B\x1b[500C", 79, 24, 0x07, {}},
      {"\x1b[10;10H\x1b[0A", 9, 8, 0x07, {}},
      // Save and restore.
      {"\x1b[3;4H\x1b[s\x1b[20;20Hzz\x1b[u", 3, 2, 0x07, {{19, 19, 'z', 0x07}}},
      // Erase with the current attribute.
      {"abcdef\x1b[1;3H\x1b[44m\x1b[K", 2, 0, 0x17, {{1, 0, 'b', 0x07}, {2, 0, ' ', 0x17}, {79, 0, ' ', 0x17}}},
      {"abcdef\x1b[1;3H\x1b[1K", 2, 0, 0x07, {{2, 0, ' ', 0x07}, {3, 0, 'd', 0x07}}},
      {"abcdef\x1b[1;3H\x1b[2K", 2, 0, 0x07, {{5, 0, ' ', 0x07}}},
      {"ab\r\ncd\x1b[44m\x1b[2J", 0, 0, 0x17, {{0, 0, ' ', 0x17}, {0, 1, ' ', 0x17}, {79, 24, ' ', 0x17}}},
      {"ab\r\ncd\x1b[1;2H\x1b[J", 1, 0, 0x07, {{0, 0, 'a', 0x07}, {1, 0, ' ', 0x07}, {0, 1, ' ', 0x07}}},
      {"ab\r\ncd\x1b[2;1H\x1b[1J", 0, 1, 0x07, {{1, 0, ' ', 0x07}, {0, 1, ' ', 0x07}, {1, 1, 'd', 0x07}}},
      // Swallowed: other finals, private modes, key reassignment.
      {"\x1b[6n\x1b[=7h\x1b[?25l\x1b[2;5r", 0, 0, 0x07, {{0, 0, ' ', 0x07}}},
      {"\x1b[0;59;\"dir\";13pX", 1, 0, 0x07, {{0, 0, 'X', 0x07}}},
      {"\x1b['a;b'pX", 1, 0, 0x07, {{0, 0, 'X', 0x07}}},
      // An ESC that starts no sequence shows as its glyph.
      {"\x1b" "A", 2, 0, 0x07, {{0, 0, '\x1b', 0x07}, {1, 0, 'A', 0x07}}},
      // A control character breaks a sequence off and acts.
      {"ab\x1b[3\r", 0, 0, 0x07, {{0, 0, 'a', 0x07}}},
      // Runaway parameters are held to their limits.
      {"\x1b[31;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;32mA", 1, 0, 0x0c, {}},
      {"\x1b[99999999999999999999;2H", 1, 24, 0x07, {}},
  };
  for (const Case& c : cases) {
    // A new screen for each case keeps attributes, the saved position and unfinished sequences
    // from leaking into the next.
    Screen screen;
    screen.Write(c.bytes);
    // Printed as an escaped literal, so a failure message doesn't send raw ESC bytes to the
    // terminal running the test.
    const std::string name = testing::PrintToString(std::string(c.bytes));
    EXPECT_EQ(screen.cells.column, c.column) << name;
    EXPECT_EQ(screen.cells.row, c.row) << name;
    EXPECT_EQ(screen.cells.attribute, c.attribute) << name;
    for (const CellCheck& check : c.cells) {
      // Cells are indexed row first, the reverse of the column, row order in CellCheck.
      const Cell cell = screen.cells.cells[check.row][check.column];
      EXPECT_EQ(cell.character, static_cast<uint8_t>(check.character)) << name << " at " << check.column;
      EXPECT_EQ(cell.attribute, check.attribute) << name << " at " << check.column;
    }
  }
}

TEST(Ansi, ASequenceCutAcrossWritesActsAsAWhole) {
  // Covers a colour change, a cursor move and a swallowed key reassignment with a quoted string.
  // 10;20 counts from 1, so C lands at row 9, column 19, and D right after it.
  const std::string whole = "A\x1b[1;33;44mB\x1b[10;20HC\x1b[0;59;\"dir\";13pD";
  Screen once;
  once.Write(whole);
  // Runs from 1 to size - 1, so both pieces hold at least one byte and the cuts fall between ESC
  // and the bracket, inside numbers and inside the quotes.
  for (size_t cut = 1; cut < whole.size(); ++cut) {
    Screen split;
    split.Write(std::string_view(whole).substr(0, cut));
    split.Write(std::string_view(whole).substr(cut));
    EXPECT_EQ(split.cells.column, once.cells.column) << cut;
    EXPECT_EQ(split.cells.row, once.cells.row) << cut;
    EXPECT_EQ(split.cells.attribute, once.cells.attribute) << cut;
    EXPECT_EQ(split.Row(0), once.Row(0)) << cut;
    EXPECT_EQ(split.Row(9), once.Row(9)) << cut;
  }
  // The splits are compared only with `once`, so these fixed values catch a mistake that both ways
  // of writing share.
  EXPECT_EQ(once.Row(0), "AB");
  EXPECT_EQ(once.cells.cells[0][1].attribute, 0x1e);
  EXPECT_EQ(once.cells.cells[9][19].character, 'C');
  EXPECT_EQ(once.cells.cells[9][20].character, 'D');
}

TEST(Ansi, ColoursStartFromAnAttributeSetElsewhere) {
  Screen screen;
  screen.Write("\x1b[7m");
  screen.cells.attribute = 0x1e;  // the program set the attribute itself
  screen.Write("\x1b[31m");
  // Only the foreground changes, from 6 to 4; the blue background and bright bit of 0x1e stay.
  // Going by the earlier reverse instead would give 0x40, as in the table's 7;31 case.
  EXPECT_EQ(screen.cells.attribute, 0x1c);
}

}  // namespace
}  // namespace platform::console
