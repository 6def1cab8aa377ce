// Fuzz target: any bytes as the board's door information file, read at
// start-up (LoadDoorInfo) and rewritten to return time (ReturnTimeToHost),
// on the test platform so that the problem message's pauses cost nothing.
// Neither may crash, hang or read past a buffer; every text field stays
// within its size, and the rewrite keeps the file's lines.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <system_error>

#include "cmdlog/command_line.h"
#include "host/door_info.h"
#include "host/return_time.h"
#include "platform/testing.h"

namespace {

std::filesystem::path Drive;

void WriteWhole(const std::filesystem::path& path, const uint8_t* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::random_device random;
  Drive = std::filesystem::temp_directory_path() /
          ("vortan_door_info_fuzz_" + std::to_string(random()));
  std::filesystem::create_directories(Drive);
  std::atexit([] {
    std::error_code error;
    std::filesystem::remove_all(Drive, error);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::testing::Reset();
  platform::testing::SetEnv("VORTAN_DRIVE_C", Drive.string());
  WriteWhole(Drive / "SFDOORS.DAT", data, size);

  CommandLine = " /DAT=C:\\SFDOORS.DAT /NOLOG";
  try {
    LoadDoorInfo();
  } catch (const platform::testing::ProgramEnded&) {
    std::abort();  // a file that opens never ends the program
  }
  Check(DoorInfo.userName.size() <= kDoorNameMax);
  Check(DoorInfo.textLine3.size() <= kDoorNameMax);
  Check(DoorInfo.textLine4.size() <= kDoorNameMax);
  Check(DoorInfo.HostPath.size() <= kDoorPathMax);
  Check(DoorInfo.phoneNumber.size() <= kDoorPhoneMax);
  Check(DoorInfo.city.size() <= kDoorNameMax);
  Check(DoorInfo.baudRate != 0 || DoorInfo.comPort == 0);

  try {
    uint16_t ready = HostFileReady("C:\\");
    uint16_t moved = ReturnTimeToHost(1, "C:\\");
    Check(ready == moved);
    Check(HostFileReady("C:\\") == moved);  // the rewrite keeps the line count
  } catch (const platform::testing::ProgramEnded&) {
    std::abort();
  }
  platform::testing::TakeConsoleOutput();
  platform::testing::TakeTones();
  return 0;
}
