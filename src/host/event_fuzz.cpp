// Fuzz target: any bytes as the board's event file. MinutesToNextEvent
// reads it through the record library; its answer must equal the scan of
// the same bytes taken 9 at a time, and neither may crash or hang. The
// input's first byte picks the time of day and the day of the week.
#include <cstddef>
#include <cstdint>

#include "host/event_limit.h"
#include "host/event_schedule.h"
#include "host/host_contract.h"
#include "platform/clock.h"
#include "platform/testing.h"
#include "platform/testing_fuzz.h"
#include "util/clock_text.h"

using platform::fuzzing::Check;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  platform::fuzzing::MakeDrive("event_fuzz");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  platform::fuzzing::StartInput();
  platform::testing::UnsetEnv("DEBUG");  // its pause would move the clock
  uint8_t pick = data[0];
  platform::testing::SetTime(static_cast<uint8_t>(pick % 24), static_cast<uint8_t>((pick * 7) % 60),
                             static_cast<uint8_t>((pick * 13) % 60));
  platform::testing::SetDate(2026, 1, static_cast<uint8_t>(4 + pick % 7));  // Sunday .. Saturday
  ++data;
  --size;
  platform::fuzzing::WriteDriveFile("SFEVENTS.DAT", data, size);

  int32_t minutes = 0;
  // A readable file never ends the program.
  platform::fuzzing::MustNotEnd([&] { minutes = MinutesToNextEvent("C:\\"); });

  EventScan scan;
  uint8_t today = platform::GetDate().dayOfWeek;
  for (size_t at = 0; at + kEventRecordLength <= size; at += kEventRecordLength) {
    ScanEvent(scan, data + at, today);
  }
  Check(MinutesFromScan(scan, StopwatchClock()) == minutes);
  return 0;
}
