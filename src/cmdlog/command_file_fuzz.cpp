// Fuzz target: any bytes as the /cmdline file, read by the command line's
// start-up step on the test platform (its pauses cost nothing there). The
// first byte sets how much of the command tail comes before /cmdline, so
// the 255-character cut falls everywhere. The step must never end the
// program, the line stays within its limit and begins with the tail, and
// every switch lookup on the result stays inside it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <system_error>

#include "cmdlog/command_line.h"
#include "platform/testing.h"

namespace {

std::filesystem::path Drive;

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::random_device random;
  Drive = std::filesystem::temp_directory_path() / ("vortan_command_file_fuzz_" + std::to_string(random()));
  std::filesystem::create_directories(Drive);
  std::atexit([] {
    std::error_code error;
    std::filesystem::remove_all(Drive, error);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  platform::testing::Reset();
  platform::testing::SetEnv("VORTAN_DRIVE_C", Drive.string());
  platform::testing::SetEnv("PATH", "");
  {
    std::ofstream out(Drive / "BANK.CMD", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data) + 1, static_cast<std::streamsize>(size - 1));
  }
  const std::string tail = std::string(data[0] % 100, 'x') + " /cmdline=C:\\BANK.CMD";
  platform::testing::SetCommandTail(tail);
  try {
    InitCommandLine();
  } catch (const platform::testing::ProgramEnded&) {
    std::abort();  // a command file that opens never ends the program
  }
  Check(CommandLine.size() <= kCommandLineMax);
  Check(CommandLine.compare(0, tail.size(), tail) == 0);
  for (const std::string_view name : {"/M", "/LOG", "/F", "/T", "/NOLOG", "/cmdline", "/DEBUG"}) {
    (void)SwitchPresent(name);
    (void)SwitchValue(name);
    Check(SwitchText(name).size() <= CommandLine.size());
    for (const bool wantsValue : {false, true}) Check(FindSwitch(name, wantsValue) <= CommandLine.size());
  }
  platform::testing::TakeConsoleOutput();
  platform::testing::TakeTones();
  return 0;
}
