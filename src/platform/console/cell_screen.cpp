/*
 * Applies console output to the cells and keeps the cursor on the screen. A byte passes from
 * WriteTeletype through WriteStandardOutput to PutGlyph, which stores it with SetCell and may wrap
 * or scroll. Changes are recorded in the dirty bits as they happen.
 */
#include "platform/console/cell_screen.h"

namespace platform::console {

namespace {

// Bits 0 to 24, one for each row; the shift needs fewer than 32 rows.
constexpr uint32_t kAllRows = (1u << kScreenRows) - 1;

void LineFeed(CellScreen& screen) {
  if (screen.row < kScreenRows - 1) {
    ++screen.row;
  } else {
    ScrollUp(screen);
  }
}

}  // namespace

void ResetScreen(CellScreen& screen) {
  // Must come before EraseCells, which blanks with the current attribute.
  screen.attribute = 7;
  EraseCells(screen, 0, kScreenRows * kScreenColumns - 1);
  screen.column = 0;
  screen.row = 0;
}

void SetCell(CellScreen& screen, int column, int row, Cell cell) {
  if (column < 0 || column >= kScreenColumns || row < 0 || row >= kScreenRows) return;
  Cell& target = screen.cells[row][column];
  // An identical cell leaves its row clean, so it isn't sent again.
  if (target.character == cell.character && target.attribute == cell.attribute) return;
  target = cell;
  screen.dirtyRows |= 1u << row;
}

void EraseCells(CellScreen& screen, int first, int last) {
  const Cell blank{' ', screen.attribute};
  for (int at = first < 0 ? 0 : first; at <= last && at < kScreenRows * kScreenColumns; ++at) {
    SetCell(screen, at % kScreenColumns, at / kScreenColumns, blank);
  }
}

void ScrollUp(CellScreen& screen) {
  // Goes from the top down, so each row is copied before it is overwritten.
  for (int row = 1; row < kScreenRows; ++row) {
    for (int column = 0; column < kScreenColumns; ++column) {
      screen.cells[row - 1][column] = screen.cells[row][column];
    }
  }
  const Cell blank{' ', screen.attribute};
  for (int column = 0; column < kScreenColumns; ++column) {
    screen.cells[kScreenRows - 1][column] = blank;
  }
  screen.dirtyRows = kAllRows;
  ++screen.scrolls;
}

void PutGlyph(CellScreen& screen, uint8_t character) {
  SetCell(screen, screen.column, screen.row, Cell{character, screen.attribute});
  // Tests for equality, so the column must already be below 80 on entry.
  if (++screen.column == kScreenColumns) {
    screen.column = 0;
    LineFeed(screen);
  }
}

void WriteTeletype(CellScreen& screen, uint8_t character) {
  if (character != 9) {
    WriteStandardOutput(screen, character);
    return;
  }
  // Writes at least one blank: from column 8 it goes on to 16, and from 77 it wraps to 0 and
  // stops.
  do {
    PutGlyph(screen, ' ');
  } while (screen.column % 8 != 0);
}

void WriteStandardOutput(CellScreen& screen, uint8_t character) {
  switch (character) {
    case 7:
      ++screen.bells;
      break;
    case 8:
      if (screen.column > 0) --screen.column;
      break;
    case 10:
      LineFeed(screen);
      break;
    case 13:
      screen.column = 0;
      break;
    default:
      PutGlyph(screen, character);
      break;
  }
}

}  // namespace platform::console
