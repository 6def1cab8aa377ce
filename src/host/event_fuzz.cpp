// Fuzz target: any bytes as the board's event file. MinutesToNextEvent
// reads it through the record library; its answer must equal the scan of
// the same bytes taken 9 at a time, and neither may crash or hang. The
// input's first byte picks the time of day and the day of the week.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <system_error>

#include "host/event_limit.h"
#include "host/event_schedule.h"
#include "host/host_contract.h"
#include "platform/clock.h"
#include "platform/testing.h"
#include "util/clock_text.h"

namespace {

std::filesystem::path Drive;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::random_device random;
  Drive = std::filesystem::temp_directory_path() /
          ("vortan_event_fuzz_" + std::to_string(random()));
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
  platform::testing::UnsetEnv("DEBUG");  // its pause would move the clock
  uint8_t pick = data[0];
  platform::testing::SetTime(static_cast<uint8_t>(pick % 24), static_cast<uint8_t>((pick * 7) % 60),
                             static_cast<uint8_t>((pick * 13) % 60));
  platform::testing::SetDate(2026, 1, static_cast<uint8_t>(4 + pick % 7));  // Sunday .. Saturday
  ++data;
  --size;
  {
    std::ofstream out(Drive / "SFEVENTS.DAT", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }

  int32_t minutes = 0;
  try {
    minutes = MinutesToNextEvent("C:\\");
  } catch (const platform::testing::ProgramEnded&) {
    std::abort();  // a readable file never ends the program
  }

  EventScan scan;
  uint8_t today = platform::GetDate().dayOfWeek;
  for (size_t at = 0; at + kEventRecordLength <= size; at += kEventRecordLength) {
    ScanEvent(scan, data + at, today);
  }
  if (MinutesFromScan(scan, StopwatchClock()) != minutes) std::abort();
  platform::testing::TakeConsoleOutput();
  platform::testing::TakeTones();
  return 0;
}
