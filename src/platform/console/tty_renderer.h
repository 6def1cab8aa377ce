// Draws the cell screen on a terminal that speaks the xterm and Linux
// console sequences: at the top left of the normal screen, clipped to a
// terminal smaller than 80x25, code page 437 shown as Unicode (UTF-8) and
// attributes as colours (bright foregrounds as 90-97, the attribute's
// blink bit as blink). The renderer remembers what the terminal shows and
// sends only the cells that changed; a whole-screen scroll is sent as a
// scroll of the terminal's top rows.
#pragma once

#include <cstdint>
#include <string>

#include "platform/console/cell_screen.h"

namespace platform::console {

struct TtyRenderer {
  Cell shown[kScreenRows][kScreenColumns];  // what the terminal shows
  uint32_t knownRows = 0;      // bit r: shown[r] is on the terminal
  int columns = 0;             // terminal size drawn for; 0 before the first
  int rows = 0;
  uint32_t scrolls = 0;        // the screen's counts already sent
  uint32_t bells = 0;
  int cursorColumn = -1;       // the terminal's cursor; -1 when not known
  int cursorRow = -1;
  int attribute = -1;          // the colours last sent; -1 when not known
  int cursorVisible = -1;      // 0 or 1; -1 when not known
};

// Starts drawing on a terminal whose contents are unknown: the next render
// clears it and draws every cell.
void StartRenderer(TtyRenderer& renderer, const CellScreen& screen);

// Appends to `out` what brings the terminal (of the given size) up to the
// screen, the cursor placed (shown or hidden) and a bell for new bells;
// clears the screen's dirty rows.
void RenderScreen(TtyRenderer& renderer, CellScreen& screen, int terminalColumns, int terminalRows,
                  bool cursorVisible, std::string& out);

// What leaves the terminal fit for the shell: colours reset, the cursor
// shown and at the start of the first line below what the screen shows.
std::string FinishText(const TtyRenderer& renderer, const CellScreen& screen);

}  // namespace platform::console
