// The host's clock: local date and time of day from CLOCK_REALTIME (so that
// libfaketime can shift them), delays on the monotonic clock. Under the
// test platform every reading comes from the test clock.
#include "platform/clock.h"

#include <time.h>

#include <algorithm>

#include "platform/internal.h"
#include "platform/wait.h"

namespace platform {

namespace {

struct LocalNow {
  struct tm fields {};
  long nanoseconds = 0;
};

LocalNow ReadLocalNow() {
  LocalNow now;
  struct timespec reading {};
  clock_gettime(CLOCK_REALTIME, &reading);
  time_t seconds = reading.tv_sec;
  localtime_r(&seconds, &now.fields);
  now.nanoseconds = reading.tv_nsec;
  return now;
}

}  // namespace

DosTime GetTime() {
  ServicePoint();
  if (internal::TestMode()) return internal::TestClockTime();
  LocalNow now = ReadLocalNow();
  DosTime time;
  time.hour = static_cast<uint8_t>(now.fields.tm_hour);
  time.minute = static_cast<uint8_t>(now.fields.tm_min);
  time.second = static_cast<uint8_t>(std::min(now.fields.tm_sec, 59));  // a leap second
  time.hundredths = static_cast<uint8_t>(now.nanoseconds / 10'000'000);
  return time;
}

DosDate GetDate() {
  ServicePoint();
  if (internal::TestMode()) return internal::TestClockDate();
  LocalNow now = ReadLocalNow();
  DosDate date;
  date.year = static_cast<uint16_t>(std::clamp(now.fields.tm_year + 1900, 1980, 2099));
  date.month = static_cast<uint8_t>(now.fields.tm_mon + 1);
  date.day = static_cast<uint8_t>(now.fields.tm_mday);
  date.dayOfWeek = static_cast<uint8_t>(now.fields.tm_wday);
  return date;
}

namespace {

// Under the test platform: the microseconds of delays not yet a whole
// millisecond of the test clock.
uint32_t CarriedUs = 0;

}  // namespace

namespace internal {

uint64_t HostMonotonicUs() {
  struct timespec reading {};
  clock_gettime(CLOCK_MONOTONIC, &reading);
  return static_cast<uint64_t>(reading.tv_sec) * 1'000'000 + static_cast<uint64_t>(reading.tv_nsec) / 1000;
}

uint64_t MonotonicUs() {
  if (TestMode()) return TestClockMs() * 1000;
  return HostMonotonicUs();
}

}  // namespace internal

uint64_t MonotonicMs() { return internal::MonotonicUs() / 1000; }

uint64_t TimePassingMs() {
  ServicePoint();
  return MonotonicMs();
}

void DelayUs(uint32_t us) {
  if (internal::TestMode()) {
    CarriedUs += us;
    const uint32_t ms = CarriedUs / 1000;
    CarriedUs %= 1000;
    DelayMs(ms);
    return;
  }
  const uint64_t deadline = internal::HostMonotonicUs() + us;
  for (uint64_t now = internal::HostMonotonicUs(); now < deadline; now = internal::HostMonotonicUs()) {
    IdleWaitUs(static_cast<uint32_t>(deadline - now));
  }
}

void DelayMs(uint32_t ms) {
  if (ms == 0) {
    // Still a move of the clock under test, so actions already due run.
    if (internal::TestMode()) internal::AdvanceTestClock(0);
    ServicePoint();
    return;
  }
  const uint64_t deadline = MonotonicMs() + ms;
  for (uint64_t now = MonotonicMs(); now < deadline; now = MonotonicMs()) {
    IdleWait(static_cast<uint32_t>(deadline - now));
  }
}

namespace internal {

void ResetDelays() { CarriedUs = 0; }

}  // namespace internal

}  // namespace platform
