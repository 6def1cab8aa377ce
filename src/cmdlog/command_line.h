// The command line: the one text every module reads its switches from.
//
// CommandLine holds the DOS command tail, extended at start-up from the
// file named by /cmdline. A switch is named with its leading slash
// ("/DEBUG"), matched without regard to case anywhere in the text (a "-"
// counts as "/"), and looked up afresh on every call; nothing here fails:
// an absent or malformed switch gives false, "" or 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

constexpr std::size_t kCommandLineMax = 255;

// At most kCommandLineMax characters; read only after InitCommandLine.
extern std::string CommandLine;

// True when the switch occurs followed by a blank, "-", "/" or the end.
bool SwitchPresent(std::string_view name);

// The number after the switch and ":" or "=" (decimal, or "$" and hex
// digits, optional sign); 0 when absent, empty or not a valid number.
int32_t SwitchValue(std::string_view name);

// The text after the switch and ":" or "=", quotes removed, letters in the
// case typed; "" when absent.
std::string SwitchText(std::string_view name);

// The 1-based position in CommandLine where the first qualifying occurrence
// of `name` begins (followed by a blank, "/" or "-" for a presence, by ":"
// or "=" for a value, or ending the line for either), or 0.
std::size_t FindSwitch(std::string_view name, bool wantsValue);

// The value text that begins at 1-based position `position` of
// CommandLine: up to the first blank, "-" or "/" outside quotes, quotes
// removed; "" when the position is past the end or holds a terminator.
std::string ValueTextAt(std::size_t position);

// The 1-based position of the last character of CommandLine that the value
// beginning at `position` takes in, its quotes included; position - 1 when
// the value is empty. What lies between `position` and it is the value as
// typed.
std::size_t ValueEndAt(std::size_t position);

// What the start-up step found of the /cmdline file.
struct CommandFileLoad {
  std::string typedName;    // the name as /cmdline gives it
  std::string name;         // the name opened: as typed, or the match along PATH
  uint16_t openResult = 0;  // 0, or the DOS code of the failed open (nothing added)
  int linesAdded = 0;       // the lines that added switches
  int64_t total = 0;        // the command line's length without the 255-character cut
};

// Appends the lines of the /cmdline file to CommandLine as the start-up
// step does, showing nothing and waiting for nothing. A failed read or
// close after the open ends the program with the run-time error exit.
CommandFileLoad AppendCommandFile();

// The start-up step: CommandLine := the DOS command tail, then the lines of
// the /cmdline file appended (searched for in the current directory and
// along PATH when the name has no directory), and the result shown on the
// local screen under /DEBUG. Messages go to the local screen; a missing
// file waits for Enter on the local keyboard.
void InitCommandLine();
