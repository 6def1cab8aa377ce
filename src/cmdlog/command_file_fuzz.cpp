// Fuzz target: any bytes as the /cmdline file, read by the command line's
// start-up step on the test platform (its pauses cost nothing there). The
// first byte sets how much of the command tail comes before /cmdline, so
// the 255-character cut falls everywhere. The step must never end the
// program, the line stays within its limit and begins with the tail, and
// every switch lookup on the result stays inside it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "cmdlog/command_line.h"
#include "platform/testing.h"
#include "platform/testing_fuzz.h"

using platform::fuzzing::Check;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  platform::fuzzing::MakeDrive("command_file_fuzz");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  platform::fuzzing::StartInput();
  platform::testing::SetEnv("PATH", "");
  platform::fuzzing::WriteDriveFile("BANK.CMD", data + 1, size - 1);
  const std::string tail = std::string(data[0] % 100, 'x') + " /cmdline=C:\\BANK.CMD";
  platform::testing::SetCommandTail(tail);
  // A command file that opens never ends the program.
  platform::fuzzing::MustNotEnd([] { InitCommandLine(); });
  Check(CommandLine.size() <= kCommandLineMax);
  Check(CommandLine.compare(0, tail.size(), tail) == 0);
  for (const std::string_view name : {"/M", "/LOG", "/F", "/T", "/NOLOG", "/cmdline", "/DEBUG"}) {
    (void)SwitchPresent(name);
    (void)SwitchValue(name);
    Check(SwitchText(name).size() <= CommandLine.size());
    for (const bool wantsValue : {false, true})
      Check(FindSwitch(name, wantsValue) <= CommandLine.size());
  }
  return 0;
}
