// The local console: the bytes written to CON go through the escape
// interpreter onto the cells, those of the standard output straight onto
// them (four controls act); the chosen console then shows the bytes
// (transcript), draws the cells (tty) or shows nothing (none). Under the
// test platform the bytes are kept for the test instead.
#include "platform/console.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <atomic>
#include <string>
#include <vector>

#include "platform/console/ansi.h"
#include "platform/console/capture.h"
#include "platform/console/cell_screen.h"
#include "platform/console/console_choice.h"
#include "platform/console/keyboard.h"
#include "platform/console/speaker.h"
#include "platform/console/terminal.h"
#include "platform/console/tty_renderer.h"
#include "platform/environment.h"
#include "platform/internal.h"
#include "platform/wait.h"

namespace platform {

namespace {

using console::ConsoleMode;

constexpr size_t kLongestLine = 255;
// Shown bytes are handed to the host in batches: at every idle wait, at
// the end, or once this many are in (or, on a drawn screen, written).
constexpr size_t kShownBatch = 4096;

ConsoleMode Mode = ConsoleMode::kNone;
// Where a transcript goes: the standard output, or the standard error for a
// tool, whose standard output is its own.
int TranscriptFd = STDOUT_FILENO;
console::CellScreen Screen;
console::AnsiState Ansi;
console::TtyRenderer Renderer;
uint8_t CursorFirstLine = 6;
uint8_t CursorLastLine = 7;
// Set once the terminal is put back: later output is written through.
std::atomic<bool> TerminalRestored{false};
std::string Shown;             // a transcript's bytes not yet written
size_t WrittenSinceRender = 0;  // a drawn screen: bytes on the cells since it was drawn
bool RenderDue = false;

bool Drawing() { return Mode == ConsoleMode::kTty && !TerminalRestored.load() && !internal::TestMode(); }

// The BIOS hides the cursor for bit 5 of the first line, or a first line
// below the last.
bool CursorVisible() { return !(CursorFirstLine & 0x20) && (CursorFirstLine & 0x1f) <= (CursorLastLine & 0x1f); }

void RenderNow() {
  RenderDue = false;
  WrittenSinceRender = 0;
  if (!Drawing()) return;
  int columns = kScreenColumns;
  int rows = kScreenRows;
  console::TerminalSize(STDOUT_FILENO, columns, rows);
  std::string out;
  console::RenderScreen(Renderer, Screen, columns, rows, CursorVisible(), out);
  internal::WriteAll(STDOUT_FILENO, out);
  console::SetFinishText(console::FinishText(Renderer, Screen));
}

// The screen is drawn at the next idle wait, or once a batch's worth has
// been written on it.
void Render(size_t written = 0) {
  if (!Drawing()) return;
  RenderDue = true;
  WrittenSinceRender += written;
  if (WrittenSinceRender >= kShownBatch) RenderNow();
}

void WriteShown(std::string_view bytes) {
  if (Shown.size() + bytes.size() > kShownBatch) {
    internal::WriteAll(TranscriptFd, Shown);
    Shown.clear();
  }
  if (bytes.size() >= kShownBatch) {
    internal::WriteAll(TranscriptFd, bytes);
  } else {
    Shown.append(bytes);
  }
}

bool InRange(int column, int row) {
  return column >= 1 && column <= kScreenColumns && row >= 1 && row <= kScreenRows;
}

// The bytes as written: kept for the test, or shown by a transcript (and
// by a terminal that has been put back).
void PassBytesOn(std::string_view bytes) {
  if (internal::TestMode()) {
    console::CaptureConsoleOutput(bytes);
  } else if (Mode == ConsoleMode::kTranscript) {
    WriteShown(bytes);
  } else if (Mode == ConsoleMode::kTty && TerminalRestored.load()) {
    internal::WriteAll(STDOUT_FILENO, bytes);
  }
}

uint16_t BiosCode(console::BiosKey key) { return static_cast<uint16_t>(key.scan << 8 | key.character); }

}  // namespace

void ConsoleWrite(std::string_view bytes) {
  ServicePoint();
  PassBytesOn(bytes);
  console::AnsiWrite(Ansi, Screen, bytes);
  Render(bytes.size());
}

void StandardOutputWrite(std::string_view bytes) {
  ServicePoint();
  PassBytesOn(bytes);
  for (const char byte : bytes) console::WriteStandardOutput(Screen, static_cast<uint8_t>(byte));
  Render(bytes.size());
}

Cell ReadCell(int column, int row) {
  ServicePoint();
  if (!InRange(column, row)) return Cell{};
  return Screen.cells[row - 1][column - 1];
}

void WriteCell(int column, int row, Cell cell) {
  ServicePoint();
  if (!InRange(column, row)) return;
  console::SetCell(Screen, column - 1, row - 1, cell);
  Render();
}

int CursorColumn() {
  ServicePoint();
  return Screen.column + 1;
}

int CursorRow() {
  ServicePoint();
  return Screen.row + 1;
}

void MoveCursor(int column, int row) {
  ServicePoint();
  Screen.column = std::clamp(column, 1, kScreenColumns) - 1;
  Screen.row = std::clamp(row, 1, kScreenRows) - 1;
  Render();
}

uint8_t TextAttribute() {
  ServicePoint();
  return Screen.attribute;
}

void SetTextAttribute(uint8_t attribute) {
  ServicePoint();
  Screen.attribute = attribute;
}

uint8_t VideoMode() {
  ServicePoint();
  return 3;
}

void SetCursorShape(uint8_t firstLine, uint8_t lastLine) {
  ServicePoint();
  CursorFirstLine = firstLine;
  CursorLastLine = lastLine;
  Render();
}

bool KeyWaiting() {
  ServicePoint();
  if (Mode == ConsoleMode::kNone && !internal::TestMode()) return false;
  return console::PollKeyboard();
}

uint16_t ReadKey() {
  for (;;) {
    console::BiosKey key;
    if (KeyWaiting() && console::TakeKey(key)) return BiosCode(key);
    IdleWait(1000);
  }
}

void FlushKeyboard() {
  ServicePoint();
  console::FlushKeys();
}

std::string ReadLine() {
  std::string line;
  for (;;) {
    while (!KeyWaiting()) {
      if (console::KeyboardInputEnded()) return line;
      IdleWait(1000);
    }
    const auto character = static_cast<uint8_t>(ReadKey() & 0xff);
    if (character == '\r' || character == '\n') {
      // A line that came as CR LF ends once.
      console::BiosKey next;
      if (character == '\r' && KeyWaiting() && console::PeekKey(next) && next.character == '\n') {
        console::TakeKey(next);
      }
      StandardOutputWrite("\r\n");
      return line;
    }
    if (character == '\b') {
      if (!line.empty()) {
        line.pop_back();
        StandardOutputWrite("\b \b");
      }
    } else if (character != 0 && line.size() < kLongestLine) {
      line += static_cast<char>(character);
      StandardOutputWrite(std::string_view(&line.back(), 1));
    }
  }
}

namespace internal {

void StartConsole() {
  if (TestMode()) return;
  std::atexit(&FlushOutput);  // a return from main hands the last batches over too
  std::vector<std::string> backends;
  for (int port = 1; port <= 4; ++port) {
    const std::string value = GetEnv("VORTAN_COM" + std::to_string(port));
    backends.push_back(value.empty() ? "/dev/ttyS" + std::to_string(port - 1) : value);
  }
  Mode = console::ChooseConsoleMode(GetEnv("VORTAN_CONSOLE"), backends, STDIN_FILENO, STDOUT_FILENO);
  if (Mode == ConsoleMode::kNone) return;
  if (console::IsTerminal(STDIN_FILENO)) console::EnterRawInput(STDIN_FILENO);
  console::StartStdinKeyboard();
  if (Mode == ConsoleMode::kTty) {
    console::StartRenderer(Renderer, Screen);
    RenderNow();
  }
}

void StartToolConsole() {
  if (TestMode()) return;
  Mode = ConsoleMode::kTranscript;
  TranscriptFd = STDERR_FILENO;
  std::atexit(&FlushOutput);
}

void ResetConsole() {
  Shown.clear();
  RenderDue = false;
  WrittenSinceRender = 0;
  console::ResetScreen(Screen);
  Screen.dirtyRows = 0;
  console::ResetAnsi(Ansi);
  console::ResetKeyboard();
  console::ResetSpeaker();
  console::ClearConsoleCapture();
  CursorFirstLine = 6;
  CursorLastLine = 7;
}

void FlushConsoleOutput() {
  if (!Shown.empty()) {
    internal::WriteAll(TranscriptFd, Shown);
    Shown.clear();
  }
  if (RenderDue) RenderNow();
}

void RestoreTerminal() {
  TerminalRestored.store(true);
  console::RestoreHostTerminal();
}

}  // namespace internal

}  // namespace platform
