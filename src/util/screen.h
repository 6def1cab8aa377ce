// Direct screen output: coloured text written straight into the 80x25 cells
// of the video buffer without moving the cursor (the status block is drawn
// this way), characters read back from it, and the cursor's place and shape.
//
// Columns and rows count from 1. A cell's offset in the buffer is
// (row - 1) * 160 + (column - 1) * 2: writes run on past column 80 into the
// next row; cells beyond the screen are not written and read as blanks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The text buffer's segment: B000h on a monochrome adapter (video mode 7),
// B800h otherwise. Set by InitVideo.
extern uint16_t VideoSegment;

// True on a colour adapter that is neither EGA nor VGA (a CGA), where every
// cell access waits for a retrace. Set by InitVideo.
extern bool SnowCheck;

// Start-up: asks the BIOS for the video mode and sets VideoSegment and
// SnowCheck. Runs before the serial driver and caller I/O start.
void InitVideo();

// The screen-reading start-up: records the screen as the door found it (the
// cursor's place and shape, the text attribute). Runs after the activity
// log's start-up and before the serial driver's.
void InitScreenReading();

// True when the adapter answers the EGA/VGA BIOS probes.
bool IsEgaOrVga();

// background * 16 + foreground, kept to 8 bits.
uint8_t MakeAttr(uint8_t foreground, uint8_t background);

// `count` copies of `character`; 0 gives "" and a count above 80 gives a
// single character.
std::string RepeatChar(uint8_t count, char character);

// Writes `text` with `attribute` into consecutive cells from (column, row):
// no clipping, after column 80 it goes on at column 1 of the next row. The
// cursor does not move.
void DirectWrite(int column, int row, uint8_t attribute, std::string_view text);

// DirectWrite of the first 80 characters of `text` with
// MakeAttr(foreground, background).
void ColourWrite(int column, int row, uint8_t foreground, uint8_t background,
                 std::string_view text);

// A horizontal line over every column from the smaller to the larger of
// `first` and `last`, both included: double (205) for styles 2, 4, 7 and 9,
// single (196) for every other style.
void DrawHorizontal(int first, int last, int row, uint8_t foreground,
                    uint8_t background, int style);

// The character code of the cell at (column, row).
uint8_t CharAt(int column, int row);

// The console output's cursor, counted from 1.
int CursorX();
int CursorY();

// BIOS cursor shape: first and last scan line.
void SetCursorShape(uint8_t firstLine, uint8_t lastLine);

// The adapter's normal cursor: scan lines 12 to 13 on monochrome (B000h),
// 6 to 7 otherwise.
void RestoreNormalCursor();
