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
#include <functional>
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

// A copy of the tool that runs beside it, as a second node runs beside the
// first on one host: a forked process that runs `work` and ends with its
// result as its exit code; the text `work` leaves in its report reaches
// the tool through a pipe. Start copies while no handle is open: a copy
// would hold the handle's sharing too. The copy runs no exit steps.
struct ToolCopy {
  int process = -1;  // the copy's process id; -1 once it is waited for
  int report = -1;   // the read end of its report's pipe
};
// False (nothing started) when the host cannot start a process.
bool StartToolCopy(const std::function<int(std::string& report)>& work, ToolCopy& copy);
// Waits for the copy to end; gives its result and its report. A copy that
// ended some other way (a signal) gives 1, with what it reported.
int WaitForToolCopy(ToolCopy& copy, std::string& report);

namespace testing {

// What the tool wrote since the last call.
std::string TakeStandardOutput();
std::string TakeStandardError();

}  // namespace testing

}  // namespace platform
