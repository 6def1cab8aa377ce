// The escape sequences the console interprets on its way to the cells, as
// the DOS ANSI console driver did: ESC [ ... m (attributes and colours),
// H and f (position), J and K (erase), A B C D (moves), s and u (save and
// restore the position). Other well-formed sequences are swallowed, quoted
// key reassignments included (they are never carried out); an ESC not
// followed by [ shows as its glyph. A sequence may be cut across writes:
// the state carries it over.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/console/cell_screen.h"

namespace platform::console {

constexpr int kAnsiMaxParameters = 16;

struct AnsiState {
  enum class Phase : uint8_t { kText, kEscape, kSequence, kQuoted };
  Phase phase = Phase::kText;
  uint16_t parameters[kAnsiMaxParameters] = {};
  int parameterCount = 0;    // fields begun so far
  bool ignored = false;      // private or intermediate bytes: do nothing
  uint8_t quote = 0;         // the quote that closes a quoted string
  int savedColumn = 0;       // ESC [ s
  int savedRow = 0;
  // The colours as sequences set them; `produced` is the attribute they
  // gave, so a change of the attribute from elsewhere is noticed.
  uint8_t foreground = 7;    // 0..7, PC colour order
  uint8_t background = 0;    // 0..7
  bool bold = false;
  bool blink = false;
  bool reverse = false;
  bool concealed = false;
  uint8_t produced = 7;
};

void ResetAnsi(AnsiState& state);

// Writes `bytes` to the screen, interpreting escape sequences; every other
// byte goes to WriteTeletype.
void AnsiWrite(AnsiState& state, CellScreen& screen, std::string_view bytes);

}  // namespace platform::console
