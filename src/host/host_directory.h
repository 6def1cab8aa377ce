// Where the board lives, worked out without the board's help (for the
// door's own local test file), and the environment lookup that goes with it.
#pragma once

#include <string>
#include <string_view>

// The value of the environment variable `name`, blanks removed at both ends
// (at most 255 characters), or "". Each string's name is compared with
// blanks removed at both ends and without regard to case; when several
// strings match, the last one wins.
std::string EnvValue(std::string_view name);

// The board's directory with a trailing backslash (a name of 3 characters
// or fewer, such as "C:\" or "D:", is kept as it stands), or "" when none
// is found: the /P switch; else the environment string that begins with
// "SFPATH=" exactly, unchanged; else EnvValue("SFPATH") upper-cased; else
// the current directory when it holds SPITFIRE.EXE (opened read deny-none,
// busy results retried for ten seconds). Blanks at both ends are removed
// last. A failed close of SPITFIRE.EXE ends the program with the run-time
// error exit.
std::string FindHostDirectory();
