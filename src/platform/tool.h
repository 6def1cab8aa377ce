// What a command-line tool beside the door asks of the host: its start,
// its standard output and standard error, and the user who runs it.
//
// A tool draws no screen and reads no keys. The console is a transcript on
// the standard error, so that the run-time error exit's line
// ("Runtime error N at ...") reaches the user there and never mixes with
// the tool's output.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Starts the platform for a tool: as StartPlatform (the directory the tool
// started in is drive C: by default, the signal handlers are installed),
// with the console as above. main() calls it first, once.
void StartToolPlatform(int argc, char** argv);

// Writes the bytes whole to the standard output or the standard error (a
// closed stream swallows them). Under the test platform they are kept for
// testing::TakeStandardOutput and TakeStandardError instead.
void WriteStandardOutput(std::string_view bytes);
void WriteStandardError(std::string_view bytes);

// The login name of the user the process runs for: the real user's name
// from the user database ("uid N" when it has none); for root with
// SUDO_USER set, "root (sudo by NAME)".
std::string UserName();

namespace testing {

// What the tool wrote since the last call.
std::string TakeStandardOutput();
std::string TakeStandardError();

}  // namespace testing

}  // namespace platform
