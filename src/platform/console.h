// The local console: the device CON and the standard screen output, the
// 80x25 text screen of character/attribute cells, the cursor, the BIOS
// keyboard and the speaker.
//
// Everything written to CON or the standard output moves the cursor over
// the cell buffer (wrapping at column 80 and scrolling at row 25; backspace,
// line feed, carriage return and bell act as on a PC), so reading cells
// back always shows what the sysop sees. CON also carries out the escape
// sequences of an ANSI console driver and expands tabs; the standard output
// shows every other byte as one cell. VORTAN_CONSOLE chooses how the
// screen reaches the host: "transcript" writes the bytes through unchanged,
// "tty" renders the cells on a terminal, "none" shows nothing and reads no
// keys.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

constexpr int kScreenColumns = 80;
constexpr int kScreenRows = 25;

struct Cell {
  uint8_t character = ' ';  // code page 437
  uint8_t attribute = 7;    // background * 16 + foreground
};

// Writes bytes to the console as CON does: escape sequences act, a tab
// moves to the next multiple of 8.
void ConsoleWrite(std::string_view bytes);

// Writes bytes as the standard screen output does: backspace, line feed,
// carriage return and bell act; every other byte, ESC and tab included, is
// one cell. Transcript and test capture take the bytes as they stand, as
// for ConsoleWrite.
void StandardOutputWrite(std::string_view bytes);

// Direct access to the video buffer; column and row count from 1. Out of
// range cells read as a blank with attribute 7 and are not written.
Cell ReadCell(int column, int row);
void WriteCell(int column, int row, Cell cell);

// The console output's cursor, counted from 1.
int CursorColumn();
int CursorRow();
void MoveCursor(int column, int row);

// The attribute that console output writes with (7 at start).
uint8_t TextAttribute();
void SetTextAttribute(uint8_t attribute);

// BIOS video services: the video mode (3 = 80x25 colour) and the cursor
// shape (the scan lines are only remembered).
uint8_t VideoMode();
void SetCursorShape(uint8_t firstLine, uint8_t lastLine);

// The BIOS keyboard: true when a key waits (INT 16h, 1).
bool KeyWaiting();

// Takes the next key, waiting for one (INT 16h, 0): scan code in the high
// byte, character in the low byte (0 for an extended key). At the end of
// input with no key waiting it waits for ever in the idle wait; callers
// test KeyWaiting first where that matters.
uint16_t ReadKey();

// Empties the keyboard buffer.
void FlushKeyboard();

// Reads one line from the keyboard up to Enter, echoing it; returns at once
// with what it has at the end of input (and in console "none").
std::string ReadLine();

// The speaker: a tone at `hertz` until NoSound. No sound is made; each
// tone's frequency and duration are recorded for tests.
void Sound(uint16_t hertz);
void NoSound();

}  // namespace platform
