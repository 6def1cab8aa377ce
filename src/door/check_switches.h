// The switches of the command line as the door takes them, for the set-up
// check: each switch the door reads, where the lookup that reads it finds
// it, and what is left over, which no lookup takes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class SwitchKind {
  kPresence,  // SwitchPresent
  kNumber,    // SwitchValue
  kText,      // SwitchText
};

// A switch the door reads, with its leading slash, as its reader names it.
struct KnownSwitch {
  std::string_view name;
  SwitchKind kind;
};

// Every switch the door reads, in the order of the switch table.
const std::vector<KnownSwitch>& KnownSwitches();

// One switch as the door takes it from CommandLine.
struct TakenSwitch {
  std::string_view name;
  SwitchKind kind = SwitchKind::kPresence;
  std::size_t first = 0;  // 1-based: its first character in CommandLine
  std::size_t last = 0;   // its last: the name's, or its value's as typed
  std::string text;       // SwitchText of a text or number switch
  int32_t number = 0;     // SwitchValue of a number switch
  bool numberValid = false;  // its text is a number (an empty one is not)
};

// The known switches that the door's lookups find in CommandLine, in the
// order in which they stand there (the first occurrence that qualifies, as
// the lookups take it).
std::vector<TakenSwitch> TakenSwitches();

// The words of CommandLine that none of `taken` covers: runs of other
// characters between blanks, each split again before a "/" or "-" (where
// the door would see a switch begin), a quoted run kept whole.
std::vector<std::string> IgnoredWords(const std::vector<TakenSwitch>& taken);
