/*
 * Checks the exact bytes the renderer sends as a screen changes between renders. Each test builds
 * a Terminal, renders once to bring the copy up to date, changes cells, counts or size, and
 * compares the next output. Because the renderer leaves out moves and colours already in force,
 * the expected strings depend on what the earlier renders sent.
 */
#include "platform/console/tty_renderer.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <string_view>

namespace platform::console {
namespace {

struct Terminal {
  CellScreen screen;
  TtyRenderer renderer;
  int columns = 80;
  int rows = 25;
  Terminal() {
    // The screen is reset first because StartRenderer copies its scroll and bell counts.
    ResetScreen(screen);
    StartRenderer(renderer, screen);
  }
  std::string Render(bool cursorVisible = true) {
    std::string out;
    RenderScreen(renderer, screen, columns, rows, cursorVisible, out);
    return out;
  }
  // Sets cells only and leaves the screen's cursor alone, which is why many expected outputs end
  // with a move back to 1;1. The text does not wrap at the row's end.
  void Put(int column, int row, std::string_view text, uint8_t attribute = 7) {
    for (const char c : text) SetCell(screen, column++, row, Cell{static_cast<uint8_t>(c), attribute});
  }
};

TEST(TtyRenderer, TheFirstRenderClearsAndDrawsEveryCell) {
  Terminal terminal;
  terminal.Put(0, 0, "Hi");
  const std::string out = terminal.Render();
  EXPECT_EQ(out.substr(0, 23), "\x1b[0m\x1b[H\x1b[2J\x1b[0;37;40mHi");
  // With the sequences stripped, only the drawn characters remain, in row order: 80 * 25 = 2000 of
  // them, blanks included.
  const std::string cells = std::regex_replace(out, std::regex("\x1b\\[[0-9;?]*[A-Za-z]"), "");
  EXPECT_EQ(cells, "Hi" + std::string(kScreenColumns * kScreenRows - 2, ' '));
}

TEST(TtyRenderer, OnlyChangedCellsAreSent) {
  Terminal terminal;
  terminal.Render();
  terminal.Put(5, 3, "X");
  terminal.Put(6, 3, "Y");
  terminal.Put(70, 20, "Z", 0x1e);
  // Column 5, row 3 becomes 4;6 as terminals count from 1. Y needs no move, since drawing X left
  // the cursor there, and neither needs a colour, as attribute 7 is still in force from the first
  // render.
  EXPECT_EQ(terminal.Render(), "\x1b[4;6HXY\x1b[21;71H\x1b[0;93;44mZ\x1b[1;1H");
  EXPECT_EQ(terminal.Render(), "");  // nothing changed, nothing sent
  terminal.Put(5, 3, "X");           // written again as it was
  EXPECT_EQ(terminal.Render(), "");
}

TEST(TtyRenderer, AttributesBecomeColoursAndCharactersUnicode) {
  struct Case {
    Cell cell;
    std::string_view sent;
  };
  // The first render leaves attribute 7 in force, so cells with 0x07 send no colours. In 0x62,
  // foreground 2 gives 32 and background 6 gives 43; bit 0x80 in 0x87 adds the 5 for blink.
  const Case cases[] = {
      {{'a', 0x07}, "a"},
      {{'a', 0x0c}, "\x1b[0;91;40ma"},
      {{'a', 0x1e}, "\x1b[0;93;44ma"},
      {{'a', 0x87}, "\x1b[0;37;40;5ma"},
      {{'a', 0x62}, "\x1b[0;32;43ma"},
      {{0xc9, 0x07}, "\xe2\x95\x94"},
      {{0x01, 0x07}, "\xe2\x98\xba"},
      {{0x00, 0x07}, " "},
      {{0x82, 0x07}, "\xc3\xa9"},
  };
  for (const Case& c : cases) {
    Terminal terminal;
    terminal.Render();
    // Row 1 lies away from the cursor at the top left, so each case starts with the same move.
    SetCell(terminal.screen, 0, 1, c.cell);
    EXPECT_EQ(terminal.Render(), "\x1b[2;1H" + std::string(c.sent) + "\x1b[1;1H") << int(c.cell.attribute);
  }
}

TEST(TtyRenderer, ASmallTerminalShowsTheTopLeftOnly) {
  Terminal terminal;
  terminal.columns = 40;
  terminal.rows = 10;
  terminal.Put(39, 9, "S");
  terminal.Put(40, 9, "Q");
  terminal.Put(2, 10, "R");
  // The cursor lies outside the 40x10 terminal and must be clamped to its last cell, sent as
  // 10;40.
  terminal.screen.column = 60;
  terminal.screen.row = 20;
  const std::string out = terminal.Render();
  EXPECT_NE(out.find('S'), std::string::npos);
  EXPECT_EQ(out.find('Q'), std::string::npos);
  EXPECT_EQ(out.find('R'), std::string::npos);
  const std::regex move("\x1b\\[(\\d+);(\\d+)H");
  for (auto it = std::sregex_iterator(out.begin(), out.end(), move); it != std::sregex_iterator(); ++it) {
    EXPECT_LE(std::stoi((*it)[1]), 10);
    EXPECT_LE(std::stoi((*it)[2]), 40);
  }
  EXPECT_EQ(out.substr(out.size() - 8), "\x1b[10;40H");
  // The character at the last column leaves the cursor waiting to wrap:
  // what follows is placed anew.
  terminal.Put(38, 9, "ab");
  // The cursor already stands at 10;40, so b is preceded by one move only. After b its place is
  // unknown again, and the final move is sent although it names the same cell.
  EXPECT_EQ(terminal.Render(), "\x1b[10;39Hab\x1b[10;40H");
}

TEST(TtyRenderer, AScrollIsSentAsAScroll) {
  Terminal terminal;
  for (int row = 0; row < kScreenRows; ++row) terminal.Put(0, row, "row " + std::to_string(row));
  terminal.Render();
  ScrollUp(terminal.screen);
  terminal.Put(0, 24, "new");
  terminal.screen.row = 24;
  const std::string out = terminal.Render();
  // Only the row that came in is drawn, blanks included: 3 + 77 = 80 cells. No move precedes
  // "new", because the newline leaves the cursor at the start of the bottom row.
  EXPECT_EQ(out, "\x1b[0m\x1b[25;1H\n\x1b[0;37;40mnew" + std::string(77, ' ') + "\x1b[25;1H");
  // A terminal taller than the screen scrolls the screen's rows only.
  Terminal tall;
  tall.rows = 40;
  tall.Render();
  ScrollUp(tall.screen);
  ScrollUp(tall.screen);
  // Two scrolls between renders are sent together, as two newlines inside one region of rows 1 to
  // 25.
  EXPECT_EQ(tall.Render().substr(0, 23), "\x1b[0m\x1b[1;25r\x1b[25;1H\n\n\x1b[r");
}

TEST(TtyRenderer, BellsCursorShapeAndResize) {
  Terminal terminal;
  terminal.Render();
  ++terminal.screen.bells;
  EXPECT_EQ(terminal.Render(false), "\a\x1b[?25l");
  EXPECT_EQ(terminal.Render(true), "\x1b[?25h");
  // A new width alone brings a full redraw, though no cell changed; the 2000 cells and the
  // sequences around them make the output longer than 2000 bytes.
  terminal.columns = 100;
  const std::string out = terminal.Render();
  EXPECT_EQ(out.substr(0, 11), "\x1b[0m\x1b[H\x1b[2J");
  EXPECT_GT(out.size(), 2000u);
}

TEST(TtyRenderer, TheFinishTextLeavesTheShellBelowTheScreen) {
  struct Case {
    int lastTextRow;  // -1 for none
    int column, row;  // the cursor
    int terminalRows;
    std::string_view text;
  };
  // In the third case the text in row 10 outweighs the cursor in row 3, so the shell starts in row
  // 11, sent as 12. With text in row 24, a terminal of 25 rows needs a newline, while one of 50
  // has row 26 free.
  const Case cases[] = {
      {2, 0, 3, 25, "\x1b[0m\x1b[?25h\x1b[4;1H"},
      {2, 5, 3, 25, "\x1b[0m\x1b[?25h\x1b[5;1H"},
      {10, 0, 3, 25, "\x1b[0m\x1b[?25h\x1b[12;1H"},
      {-1, 0, 0, 25, "\x1b[0m\x1b[?25h\x1b[1;1H"},
      {24, 0, 24, 25, "\x1b[0m\x1b[?25h\x1b[25;1H\r\n"},
      {24, 0, 24, 50, "\x1b[0m\x1b[?25h\x1b[26;1H"},
  };
  for (const Case& c : cases) {
    Terminal terminal;
    terminal.rows = c.terminalRows;
    if (c.lastTextRow >= 0) terminal.Put(3, c.lastTextRow, "text");
    terminal.screen.column = c.column;
    terminal.screen.row = c.row;
    // FinishText takes the terminal's height from the last render, so one must come first.
    terminal.Render();
    EXPECT_EQ(FinishText(terminal.renderer, terminal.screen), c.text) << c.lastTextRow << " " << c.column;
  }
}

}  // namespace
}  // namespace platform::console
