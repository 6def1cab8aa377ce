// The clock: the host's local date and time of day, and millisecond delays.
//
// Time of day and date come from CLOCK_REALTIME through localtime_r, so that
// libfaketime can shift them. Delays run on the monotonic clock and never
// sleep longer than one second at a time, so a step of the wall clock is
// seen. Under the test platform (testing.h) the clock is the test clock:
// it moves only when a test moves it or the program waits.
#pragma once

#include <cstdint>

namespace platform {

struct DosTime {
  uint8_t hour = 0;        // 0..23
  uint8_t minute = 0;      // 0..59
  uint8_t second = 0;      // 0..59
  uint8_t hundredths = 0;  // 0..99
};

struct DosDate {
  uint16_t year = 1980;    // 1980..2099
  uint8_t month = 1;       // 1..12
  uint8_t day = 1;         // 1..31
  uint8_t dayOfWeek = 0;   // 0 = Sunday
};

// DOS 2Ch and 2Ah: the local time of day and date. Both are platform calls
// (they pass through ServicePoint first). They cannot fail: a second of 60
// reads as 59, a year outside 1980..2099 as the nearest end of that range.
DosTime GetTime();
DosDate GetDate();

// Waits `ms` milliseconds. The wait sleeps in the idle wait (wait.h), so
// interrupts due meanwhile are delivered and lines are served; it returns
// only once the monotonic clock has moved by `ms`. DelayMs(0) runs
// ServicePoint once and returns.
void DelayMs(uint32_t ms);

// As DelayMs, for `us` microseconds. Under the test platform, whose clock
// counts milliseconds, the microseconds of successive delays are added up
// and the clock moves by each whole millisecond they reach.
void DelayUs(uint32_t us);

// Milliseconds on the monotonic clock (the test clock under test, which
// starts at 0). A plain reading: not a service point.
uint64_t MonotonicMs();

// The same clock as a platform call (it passes through ServicePoint first,
// as GetTime does), for the logic that measures time passing: as the
// BIOS tick count would, it counts on whatever the time of day does.
uint64_t TimePassingMs();

}  // namespace platform
