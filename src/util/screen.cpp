// Direct screen output over the platform's video cells.
//
// The host's screen answers as a VGA in 80x25 colour (video mode 3): the
// EGA/VGA probes all succeed, so SnowCheck stays false and cells are copied
// without waiting for a retrace.
#include "util/screen.h"

#include <algorithm>

#include "platform/console.h"

uint16_t VideoSegment = 0xB800;
bool SnowCheck = false;

namespace {

constexpr uint8_t kMonochromeMode = 7;
constexpr uint16_t kMonochromeSegment = 0xB000;
constexpr uint16_t kColourSegment = 0xB800;
constexpr std::size_t kLineLength = 80;

// The screen as the door found it; kept for the record only.
struct StartScreen {
  int cursorColumn = 1;
  int cursorRow = 1;
  uint8_t attribute = 7;
  uint8_t cursorFirstLine = 6;  // the adapter's normal shape
  uint8_t cursorLastLine = 7;
};
StartScreen FoundScreen;

// The cell at a linear index from the top left (0), as the buffer's offsets
// run: column 81 of a row is column 1 of the next.
int CellIndex(int column, int row) { return (row - 1) * platform::kScreenColumns + (column - 1); }
int IndexColumn(int cell) { return cell % platform::kScreenColumns + 1; }
int IndexRow(int cell) { return cell / platform::kScreenColumns + 1; }

}  // namespace

void InitVideo() {
  if (platform::VideoMode() == kMonochromeMode) {
    VideoSegment = kMonochromeSegment;
    SnowCheck = false;
  } else {
    VideoSegment = kColourSegment;
    SnowCheck = !IsEgaOrVga();
  }
}

void InitScreenReading() {
  FoundScreen.cursorColumn = platform::CursorColumn();
  FoundScreen.cursorRow = platform::CursorRow();
  FoundScreen.attribute = platform::TextAttribute();
  bool monochrome = VideoSegment == kMonochromeSegment;
  FoundScreen.cursorFirstLine = monochrome ? 12 : 6;
  FoundScreen.cursorLastLine = monochrome ? 13 : 7;
}

bool IsEgaOrVga() { return true; }

uint8_t MakeAttr(uint8_t foreground, uint8_t background) {
  return static_cast<uint8_t>(background * 16 + foreground);
}

std::string RepeatChar(uint8_t count, char character) {
  if (count > kLineLength) return std::string(1, character);
  return std::string(count, character);
}

void DirectWrite(int column, int row, uint8_t attribute, std::string_view text) {
  int cell = CellIndex(column, row);
  for (char c : text) {
    if (cell >= 0) {
      platform::WriteCell(IndexColumn(cell), IndexRow(cell),
                          platform::Cell{static_cast<uint8_t>(c), attribute});
    }
    ++cell;
  }
}

void ColourWrite(int column, int row, uint8_t foreground, uint8_t background,
                 std::string_view text) {
  DirectWrite(column, row, MakeAttr(foreground, background),
              text.substr(0, std::min(text.size(), kLineLength)));
}

void DrawHorizontal(int first, int last, int row, uint8_t foreground,
                    uint8_t background, int style) {
  bool doubleLine = style == 2 || style == 4 || style == 7 || style == 9;
  char line = static_cast<char>(doubleLine ? 205 : 196);
  int from = std::min(first, last);
  int count = std::max(first, last) - from + 1;
  DirectWrite(from, row, MakeAttr(foreground, background),
              RepeatChar(static_cast<uint8_t>(count), line));
}

uint8_t CharAt(int column, int row) {
  int cell = CellIndex(column, row);
  if (cell < 0) return ' ';
  return platform::ReadCell(IndexColumn(cell), IndexRow(cell)).character;
}

int CursorX() { return platform::CursorColumn(); }

int CursorY() { return platform::CursorRow(); }

void SetCursorShape(uint8_t firstLine, uint8_t lastLine) {
  platform::SetCursorShape(firstLine, lastLine);
}

void RestoreNormalCursor() {
  if (VideoSegment == kMonochromeSegment) {
    SetCursorShape(12, 13);
  } else {
    SetCursorShape(6, 7);
  }
}
