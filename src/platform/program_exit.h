// The end of the program. Every way out runs the installed exit steps, in
// reverse order of installation, each once, and then ends the process.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

using ExitStep = void (*)();

// Installs a step to run when the program ends, by any path. A step
// installed while the program ends runs next, before the earlier ones.
void AddExitStep(ExitStep step);

// Runs the exit steps, sends what the host log kept back (syslog.h),
// restores the terminal, flushes the host's streams and ends with `code`
// (of which the host keeps the low 8 bits). Each step is taken off the list
// before it runs, so a step that itself ends the program (a run-time error
// while closing, say) runs no step twice: that inner ending runs the
// remaining steps and ends with its own code. Under
// the test platform it throws platform::testing::ProgramEnded{code} after
// the steps ran; the terminal is left alone there.
[[noreturn]] void EndProgram(int code);

// How the program comes to its end, for whoever reports it (the host log's
// last message): the first note stands, except that a run-time error's
// own note replaces any. EndingNoted gives "" when none was made.
void NoteEnding(std::string_view how);
std::string EndingNoted();

// The code EndProgram was given, while its exit steps run; 0 before.
int EndingCode();

// The run-time error exit: prints "Runtime error CODE at LOCATION." and CR
// LF on the standard screen output (StandardOutputWrite), then ends with CODE as
// EndProgram does. LOCATION names the failing operation for a developer
// ("ReadFile VORTAN.DAT", say). Notes the ending as "run-time error CODE at
// LOCATION".
[[noreturn]] void RuntimeErrorExit(uint16_t code, std::string_view location);

}  // namespace platform
