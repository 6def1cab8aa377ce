// What the door answers without a call: the words a board never starts it
// with (--help, -h, --version, --check), its usage and its version line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The line the door greets every caller with.
constexpr std::string_view kDoorVersionLine = "VORTAN Time Bank Door - Version 3.1";

enum class DoorRequest {
  kCall,     // a board starting the door for a caller: the switches as given
  kHelp,     // the whole command line is --help or -h
  kVersion,  // the whole command line is --version
  kCheck,    // the first word is --check: the words after it are the switches to check
};

// What the words after the program's name ask for. Only a command line of
// exactly one of these words, or one that begins with --check, is taken
// so; anything else is a call, whatever it holds.
DoorRequest DoorRequestOf(const std::vector<std::string_view>& words);

// The usage: how a board starts the door, the check, the environment and
// the switches, each line ended by "\n".
std::string DoorUsageText();
