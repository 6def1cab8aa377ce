// What a command-line tool beside the door asks of the host: its start,
// its standard output and standard error, and the user who runs it.
// vortan --check is such a tool too.
//
// A tool draws no screen and reads no keys. The console is a transcript on
// the standard error, so that the run-time error exit's line
// ("Runtime error N at ...") reaches the user there and never mixes with
// the tool's output.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

// Who this process is to the host, for a check that reasons about what it
// and the other users of a group may do.
struct ProcessIdentity {
  uint32_t user = 0;            // the effective user id
  uint32_t group = 0;           // the effective group id, which a new file gets
  std::vector<uint32_t> groups;  // the supplementary groups
  uint32_t umask = 022;         // the bits a new file's mode loses
};
ProcessIdentity ThisProcess();

// The name of a user or group id from the host's databases, or the number
// when it has none.
std::string UserNameOf(uint32_t user);
std::string GroupNameOf(uint32_t group);

namespace testing {

// What the tool wrote since the last call.
std::string TakeStandardOutput();
std::string TakeStandardError();

}  // namespace testing

}  // namespace platform
