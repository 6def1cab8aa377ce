/*
 * Carries out ANSI escape sequences on a CellScreen, one byte at a time. AnsiWrite picks the
 * handling of each byte by the phase in AnsiState: plain text goes to WriteTeletype, while the
 * bytes of a sequence go through SequenceByte, which gathers numbers until a final byte lets
 * Perform move the cursor, erase cells or change the attribute. Phase and numbers live in the
 * state between calls, so the same state must be passed for the whole stream. Rows and columns
 * count from 0 on the screen and from 1 in the sequences.
 */
#include "platform/console/ansi.h"

#include <algorithm>

namespace platform::console {

namespace {

constexpr uint8_t kEscape = 27;
constexpr uint16_t kLargestParameter = 9999;

// ANSI colour numbers 0..7 in the PC's order of colour bits.
constexpr uint8_t kPcColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// A field that is absent or 0 gives the fallback, so ESC [ A and ESC [ 0 A both move up one row.
int Parameter(const AnsiState& state, int index, int fallback) {
  if (index >= state.parameterCount || state.parameters[index] == 0) return fallback;
  return state.parameters[index];
}

// Takes a PC attribute apart: 9Eh gives foreground 6, bold, background 1 and blink. Reverse and
// concealed cannot be read back from the byte, so they are cleared.
void TakeAttribute(AnsiState& state, uint8_t attribute) {
  state.foreground = attribute & 7;
  state.bold = (attribute & 8) != 0;
  state.background = (attribute >> 4) & 7;
  state.blink = (attribute & 0x80) != 0;
  state.reverse = false;
  state.concealed = false;
  state.produced = attribute;
}

// Reverse swaps the three-bit colours but leaves bold and blink where they are: 7 on 0 becomes
// 70h, and with bold 78h.
uint8_t MakeAttribute(const AnsiState& state) {
  uint8_t foreground = state.reverse ? state.background : state.foreground;
  const uint8_t background = state.reverse ? state.foreground : state.background;
  if (state.concealed) foreground = background;
  return static_cast<uint8_t>((state.blink ? 0x80 : 0) | background << 4 |
                              (state.bold ? 8 : 0) | foreground);
}

void SelectRendition(AnsiState& state, CellScreen& screen) {
  // If something else changed the screen's attribute since the last sequence, that attribute is
  // the new starting point. If not, the state is kept, as it still knows about reverse and
  // concealed.
  if (screen.attribute != state.produced) TakeAttribute(state, screen.attribute);
  // ESC [ m without a number runs the loop once with value 0, a reset to attribute 7.
  const int count = std::max(state.parameterCount, 1);
  // Values act from left to right: 0;1;31 resets to 7, adds bold, then sets colour 4, which gives
  // 0Ch.
  for (int index = 0; index < count; ++index) {
    const int value = index < state.parameterCount ? state.parameters[index] : 0;
    if (value == 0) {
      TakeAttribute(state, 7);
    } else if (value == 1) {
      state.bold = true;
    } else if (value == 5 || value == 6) {
      state.blink = true;
    } else if (value == 7) {
      state.reverse = true;
    } else if (value == 8) {
      state.concealed = true;
    } else if (value == 22) {
      state.bold = false;
    } else if (value == 25) {
      state.blink = false;
    } else if (value == 27) {
      state.reverse = false;
    } else if (value == 28) {
      state.concealed = false;
    } else if (value >= 30 && value <= 37) {
      state.foreground = kPcColour[value - 30];
    } else if (value == 39) {
      state.foreground = 7;
    } else if (value >= 40 && value <= 47) {
      state.background = kPcColour[value - 40];
    } else if (value == 49) {
      state.background = 0;
    }
  }
  state.produced = MakeAttribute(state);
  screen.attribute = state.produced;
}

// Both ends of a range are included, so the cell under the cursor is erased in modes 0 and 1
// alike. For J the range is the whole screen, cells 0 to 1999.
void Erase(CellScreen& screen, int mode, int lineStart, int lineEnd) {
  const int cursor = screen.row * kScreenColumns + screen.column;
  if (mode == 0) EraseCells(screen, cursor, lineEnd);
  if (mode == 1) EraseCells(screen, lineStart, cursor);
  if (mode == 2) EraseCells(screen, lineStart, lineEnd);
}

void Perform(AnsiState& state, CellScreen& screen, uint8_t final) {
  const int first = state.parameterCount > 0 ? state.parameters[0] : 0;
  switch (final) {
    case 'm':
      SelectRendition(state, screen);
      break;
    case 'H':
    case 'f':
      // Positions past the edge stop at it: 99;99 gives row 24, column 79.
      screen.row = std::min(Parameter(state, 0, 1), kScreenRows) - 1;
      screen.column = std::min(Parameter(state, 1, 1), kScreenColumns) - 1;
      break;
    case 'A':
      screen.row = std::max(screen.row - Parameter(state, 0, 1), 0);
      break;
    case 'B':
      screen.row = std::min(screen.row + Parameter(state, 0, 1), kScreenRows - 1);
      break;
    case 'C':
      screen.column = std::min(screen.column + Parameter(state, 0, 1), kScreenColumns - 1);
      break;
    case 'D':
      screen.column = std::max(screen.column - Parameter(state, 0, 1), 0);
      break;
    case 'J':
      Erase(screen, first, 0, kScreenRows * kScreenColumns - 1);
      if (first == 2) screen.row = screen.column = 0;
      break;
    case 'K':
      Erase(screen, first, screen.row * kScreenColumns, screen.row * kScreenColumns + kScreenColumns - 1);
      break;
    case 's':
      state.savedColumn = screen.column;
      state.savedRow = screen.row;
      break;
    case 'u':
      screen.column = state.savedColumn;
      screen.row = state.savedRow;
      break;
    default:
      break;
  }
}

void BeginSequence(AnsiState& state) {
  state.phase = AnsiState::Phase::kSequence;
  state.parameterCount = 0;
  state.ignored = false;
}

void AddDigit(AnsiState& state, uint8_t digit) {
  if (state.parameterCount == 0) {
    state.parameters[0] = 0;
    state.parameterCount = 1;
  }
  // A count of 17 means the field lies past the sixteen slots. Its digits are dropped, as the next
  // line would write beyond the array.
  if (state.parameterCount > kAnsiMaxParameters) return;
  uint16_t& value = state.parameters[state.parameterCount - 1];
  value = static_cast<uint16_t>(std::min<int>(value * 10 + digit, kLargestParameter));
}

void NextParameter(AnsiState& state) {
  if (state.parameterCount == 0) {
    state.parameters[0] = 0;
    state.parameterCount = 1;
  }
  // Fields past the last slot are counted but not kept.
  if (state.parameterCount < kAnsiMaxParameters) state.parameters[state.parameterCount] = 0;
  // The count stops at 17, however many semicolons follow.
  if (state.parameterCount <= kAnsiMaxParameters) ++state.parameterCount;
}

void SequenceByte(AnsiState& state, CellScreen& screen, uint8_t byte) {
  if (byte >= '0' && byte <= '9') {
    AddDigit(state, byte - '0');
  } else if (byte == ';') {
    NextParameter(state);
  } else if (byte == '"' || byte == '\'') {
    state.quote = byte;
    state.phase = AnsiState::Phase::kQuoted;
  } else if (byte >= 0x20 && byte <= 0x3f) {
    state.ignored = true;  // private markers, sub-parameters, intermediates
  } else if (byte >= 0x40 && byte <= 0x7e) {
    // Brings a count of 17 back to 16 before Perform reads that many slots.
    state.parameterCount = std::min(state.parameterCount, kAnsiMaxParameters);
    if (!state.ignored) Perform(state, screen, byte);
    state.phase = AnsiState::Phase::kText;
  } else if (byte == kEscape) {
    state.phase = AnsiState::Phase::kEscape;
  } else {
    // A control character breaks the sequence off and acts as itself.
    state.phase = AnsiState::Phase::kText;
    WriteTeletype(screen, byte);
  }
}

}  // namespace

void ResetAnsi(AnsiState& state) { state = AnsiState{}; }

void AnsiWrite(AnsiState& state, CellScreen& screen, std::string_view bytes) {
  for (const char signedByte : bytes) {
    const auto byte = static_cast<uint8_t>(signedByte);
    switch (state.phase) {
      case AnsiState::Phase::kText:
        if (byte == kEscape) {
          state.phase = AnsiState::Phase::kEscape;
        } else {
          WriteTeletype(screen, byte);
        }
        break;
      case AnsiState::Phase::kEscape:
        if (byte == '[') {
          BeginSequence(state);
        } else {
          PutGlyph(screen, kEscape);
          // After ESC ESC the first shows as a glyph and the second still waits for its [, so the
          // phase stays as it is.
          if (byte != kEscape) {
            state.phase = AnsiState::Phase::kText;
            WriteTeletype(screen, byte);
          }
        }
        break;
      case AnsiState::Phase::kSequence:
        SequenceByte(state, screen, byte);
        break;
      case AnsiState::Phase::kQuoted:
        if (byte == state.quote) {
          state.phase = AnsiState::Phase::kSequence;
          // A sequence with a quoted string is read to its final byte but not performed.
          state.ignored = true;
        } else if (byte == kEscape) {
          state.phase = AnsiState::Phase::kEscape;
        } else if (byte < 0x20) {
          state.phase = AnsiState::Phase::kText;
          WriteTeletype(screen, byte);
        }
        break;
    }
  }
}

}  // namespace platform::console
