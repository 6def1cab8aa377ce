/*
 * Turns the difference between the cell screen and the renderer's copy of the terminal into escape
 * sequences and UTF-8 text. RenderScreen first handles a new size, then replays scrolls, then
 * walks the rows, and ends with bell, cursor visibility and cursor position. MoveTo and
 * UseAttribute compare against the remembered cursor and colours and send nothing when these
 * already match, so any step that disturbs the terminal must set them to -1. FinishText builds the
 * closing sequence from the size of the last render.
 */
#include "platform/console/tty_renderer.h"

#include <algorithm>

#include "platform/console/cp437.h"

namespace platform::console {

namespace {

// PC colour bits to the ANSI colour number (the same table both ways).
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void AppendNumber(std::string& out, int value) { out += std::to_string(value); }

void MoveTo(TtyRenderer& renderer, int column, int row, std::string& out) {
  if (renderer.cursorColumn == column && renderer.cursorRow == row) return;
  out += "\x1b[";
  AppendNumber(out, row + 1);
  out += ';';
  AppendNumber(out, column + 1);
  out += 'H';
  renderer.cursorColumn = column;
  renderer.cursorRow = row;
}

void UseAttribute(TtyRenderer& renderer, uint8_t attribute, std::string& out) {
  if (renderer.attribute == attribute) return;
  const int foreground = attribute & 0x0f;
  // The leading 0 clears a blink left from the previous attribute. For 0x1e the foreground is 14,
  // giving 90 + 3 = 93, and the background is 1, giving 40 + 4 = 44.
  out += "\x1b[0;";
  AppendNumber(out, (foreground >= 8 ? 90 : 30) + kAnsiColour[foreground & 7]);
  out += ';';
  AppendNumber(out, 40 + kAnsiColour[(attribute >> 4) & 7]);
  if (attribute & 0x80) out += ";5";
  out += 'm';
  renderer.attribute = attribute;
}

// The terminal scrolls its top `shownRows` rows as the screen did.
void SendScrolls(TtyRenderer& renderer, uint32_t count, int shownRows, std::string& out) {
  const uint32_t shownMask = (1u << shownRows) - 1;
  if (count >= static_cast<uint32_t>(shownRows)) {
    // Nothing shown before is left, so marking the rows unknown and drawing them anew replaces the
    // scroll.
    renderer.knownRows = 0;
    return;
  }
  out += "\x1b[0m";
  renderer.attribute = -1;
  // On a taller terminal the scroll region keeps the lines below the screen from moving.
  if (shownRows < renderer.rows) {
    out += "\x1b[1;";
    AppendNumber(out, shownRows);
    out += 'r';
  }
  // Setting a region moves the terminal's cursor, so the position is forgotten to force the move.
  // A newline scrolls only from the region's bottom row.
  renderer.cursorColumn = -1;
  MoveTo(renderer, 0, shownRows - 1, out);
  out.append(count, '\n');
  if (shownRows < renderer.rows) {
    out += "\x1b[r";
    renderer.cursorColumn = renderer.cursorRow = -1;
  }
  for (int row = 0; row + static_cast<int>(count) < kScreenRows; ++row) {
    std::copy(std::begin(renderer.shown[row + count]), std::end(renderer.shown[row + count]),
              std::begin(renderer.shown[row]));
  }
  // The rows that came in at the bottom were blanked in the terminal's own
  // colours: draw them again.
  const uint32_t cameIn = shownMask & ~(shownMask >> count);
  // With 25 rows and a count of 1, cameIn is bit 24 alone: rows 0 to 23 stay known if the row
  // below each was, and row 24 is drawn again.
  renderer.knownRows = (renderer.knownRows >> count) & shownMask & ~cameIn;
}

// Foreground and blink do not matter here, as these characters show nothing; a background other
// than black does.
bool Blank(Cell cell) {
  return (cell.character == ' ' || cell.character == 0 || cell.character == 255) &&
         (cell.attribute & 0x70) == 0;
}

}  // namespace

void StartRenderer(TtyRenderer& renderer, const CellScreen& screen) {
  renderer = TtyRenderer{};
  // Taking over the counts keeps scrolls and bells from before the start from being sent.
  renderer.scrolls = screen.scrolls;
  renderer.bells = screen.bells;
}

void RenderScreen(TtyRenderer& renderer, CellScreen& screen, int terminalColumns, int terminalRows,
                  bool cursorVisible, std::string& out) {
  // At least 1, so the size differs from the 0 of a fresh renderer and the first render clears the
  // terminal.
  terminalColumns = std::max(terminalColumns, 1);
  terminalRows = std::max(terminalRows, 1);
  if (terminalColumns != renderer.columns || terminalRows != renderer.rows) {
    out += "\x1b[0m\x1b[H\x1b[2J";
    renderer.columns = terminalColumns;
    renderer.rows = terminalRows;
    renderer.knownRows = 0;
    renderer.attribute = -1;
    renderer.cursorColumn = renderer.cursorRow = 0;
    // The whole screen is drawn again anyway, so scrolls not yet sent are dropped.
    renderer.scrolls = screen.scrolls;
  }
  const int shownColumns = std::min(terminalColumns, kScreenColumns);
  const int shownRows = std::min(terminalRows, kScreenRows);
  if (screen.scrolls != renderer.scrolls) {
    SendScrolls(renderer, screen.scrolls - renderer.scrolls, shownRows, out);
    renderer.scrolls = screen.scrolls;
  }
  for (int row = 0; row < shownRows; ++row) {
    const bool known = (renderer.knownRows >> row) & 1;
    if (known && !((screen.dirtyRows >> row) & 1)) continue;
    for (int column = 0; column < shownColumns; ++column) {
      const Cell cell = screen.cells[row][column];
      Cell& shown = renderer.shown[row][column];
      // In an unknown row even cells equal to the copy are sent, since the copy says nothing about
      // the terminal there.
      if (known && shown.character == cell.character && shown.attribute == cell.attribute) continue;
      MoveTo(renderer, column, row, out);
      UseAttribute(renderer, cell.attribute, out);
      AppendCp437AsUtf8(out, cell.character);
      shown = cell;
      // At the terminal's last column the cursor waits to wrap: place it
      // again before the next cell.
      renderer.cursorColumn = column + 1 < terminalColumns ? column + 1 : -1;
    }
    renderer.knownRows |= 1u << row;
  }
  // This also clears rows below a short terminal that were not drawn; they appear after a resize,
  // which makes all rows unknown.
  screen.dirtyRows = 0;
  // Several bells since the last render sound as one.
  if (screen.bells != renderer.bells) {
    out += '\a';
    renderer.bells = screen.bells;
  }
  if (renderer.cursorVisible != static_cast<int>(cursorVisible)) {
    out += cursorVisible ? "\x1b[?25h" : "\x1b[?25l";
    renderer.cursorVisible = cursorVisible;
  }
  MoveTo(renderer, std::min(screen.column, shownColumns - 1), std::min(screen.row, shownRows - 1), out);
}

std::string FinishText(const TtyRenderer& renderer, const CellScreen& screen) {
  const int terminalRows = std::max(renderer.rows, 1);
  const int shownRows = std::min(terminalRows, kScreenRows);
  // A cursor in mid-line counts its row as used. The loop then moves further down past any row
  // with visible content, wherever the cursor is.
  int nextRow = screen.column > 0 ? screen.row + 1 : screen.row;
  for (int row = nextRow; row < shownRows; ++row) {
    if (!std::all_of(std::begin(screen.cells[row]), std::end(screen.cells[row]), Blank)) nextRow = row + 1;
  }
  std::string out = "\x1b[0m\x1b[?25h\x1b[";
  if (nextRow < terminalRows) {
    AppendNumber(out, nextRow + 1);
    out += ";1H";
  } else {
    // No free line is left, so the newline at the last row scrolls the terminal by one to make it.
    AppendNumber(out, terminalRows);
    out += ";1H\r\n";
  }
  return out;
}

}  // namespace platform::console
