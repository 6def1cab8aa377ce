// The 80x25 text screen as the video buffer holds it: character/attribute
// cells, the console output's cursor and text attribute, and the teletype
// rules that move the cursor (wrap at column 80, scroll at row 25,
// backspace, line feed, carriage return, bell, and tab for the console
// device only).
//
// Rows and columns count from 0 here; console.cpp turns them into the
// 1-based numbers of console.h. The dirty rows, scroll count and bell count
// are what the terminal renderer reads to send only what changed.
#pragma once

#include <cstdint>

#include "platform/console.h"

namespace platform::console {

struct CellScreen {
  Cell cells[kScreenRows][kScreenColumns];
  int column = 0;           // cursor, 0..79
  int row = 0;              // cursor, 0..24
  uint8_t attribute = 7;    // what output writes with
  uint32_t dirtyRows = 0;   // bit r: row r changed since the renderer looked
  uint32_t scrolls = 0;     // whole-screen scrolls so far (wraps around)
  uint32_t bells = 0;       // bells rung so far (wraps around)
};

// Blank cells with attribute 7, the cursor at the top left, attribute 7.
void ResetScreen(CellScreen& screen);

// Writes one cell; out of range is ignored.
void SetCell(CellScreen& screen, int column, int row, Cell cell);

// Blanks the cells from linear position `first` to `last` (both included,
// position = row * 80 + column) with the current attribute.
void EraseCells(CellScreen& screen, int first, int last);

// Moves every row up one and blanks row 24 with the current attribute.
void ScrollUp(CellScreen& screen);

// Puts `character` at the cursor as the glyph it is (no control meaning)
// and moves the cursor on, wrapping and scrolling.
void PutGlyph(CellScreen& screen, uint8_t character);

// Writes one byte as the PC's console output does: BEL rings, BS moves
// left (not past column 0), TAB moves to the next multiple of 8 with
// blanks, LF moves down (scrolling at the last row), CR goes to column 0;
// every other byte is a glyph.
void WriteTeletype(CellScreen& screen, uint8_t character);

// Writes one byte as the standard screen output does: BEL, BS, LF and CR
// act as in WriteTeletype; every other byte, TAB and ESC included, is one
// glyph.
void WriteStandardOutput(CellScreen& screen, uint8_t character);

}  // namespace platform::console
