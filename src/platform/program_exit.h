// The end of the program. Every way out runs the installed exit steps, in
// reverse order of installation, each once, and then ends the process.
#pragma once

#include <cstdint>
#include <string_view>

namespace platform {

using ExitStep = void (*)();

// Installs a step to run when the program ends, by any path.
void AddExitStep(ExitStep step);

// Runs the exit steps, restores the terminal, and ends with `code` (of
// which the host keeps the low 8 bits). Under the test platform it throws
// platform::testing::ProgramEnded after the steps ran.
[[noreturn]] void EndProgram(int code);

// The run-time error exit: prints "Runtime error CODE at LOCATION." on the
// standard screen output and ends with CODE. LOCATION names the failing
// operation for a developer ("ReadFile VORTAN.DAT", say).
[[noreturn]] void RuntimeErrorExit(uint16_t code, std::string_view location);

}  // namespace platform
