// For fuzz targets on the test platform: a drive C: of their own for the
// whole run, a fresh platform with that drive for each input, and the
// checks that stop the run on a fault. Only fuzz targets include this
// header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/testing.h"

namespace platform::fuzzing {

inline std::filesystem::path Drive;  // drive C: for every input

// Stops the run, keeping the input, unless `condition` holds.
inline void Check(bool condition) {
  if (!condition) std::abort();
}

// Makes a fresh directory named after `target` under the host's temporary
// directory, to be drive C: for every input; it goes when the run ends.
// Call once, from LLVMFuzzerInitialize.
inline void MakeDrive(std::string_view target) {
  std::random_device random;
  Drive = std::filesystem::temp_directory_path() /
          ("vortan_" + std::string(target) + "_" + std::to_string(random()));
  std::filesystem::create_directories(Drive);
  std::atexit([] {
    std::error_code error;
    std::filesystem::remove_all(Drive, error);
  });
}

// A fresh test platform for the next input, with the drive as C:.
inline void StartInput() {
  testing::Reset();
  testing::SetEnv("VORTAN_DRIVE_C", Drive.string());
}

// Writes `size` bytes at `data` as the whole file `name` on the drive.
inline void WriteDriveFile(std::string_view name, const uint8_t* data, size_t size) {
  std::ofstream out(Drive / name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// Runs `step`, which must not end the program: an ending stops the run.
template <typename Step>
void MustNotEnd(Step step) {
  try {
    step();
  } catch (const testing::ProgramEnded&) {
    std::abort();
  }
}

}  // namespace platform::fuzzing
