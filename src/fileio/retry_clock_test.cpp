/*
 * Checks that retry stamps follow the monotonic clock and that a retry period counts whole seconds
 * of passing time, whatever the time of day does. Each row sets the time of day, takes a stamp,
 * advances the test clock and only then steps the time of day, so the step falls inside the
 * measured period.
 */
#include "fileio/retry_clock.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/clock.h"
#include "platform/testing.h"

namespace {

namespace pt = platform::testing;

TEST(RetryStamp, IsTheMonotonicClock) {
  pt::AdvanceMs(1234);
  EXPECT_EQ(RetryStamp(), platform::MonotonicMs());
  pt::SetTime(3, 0, 0);
  EXPECT_EQ(RetryStamp(), platform::MonotonicMs());
}

// Whole seconds of time passing count; the time of day, past midnight or
// set back or ahead meanwhile, does not.
TEST(ElapsedAtLeast, WholeSecondsOfTimePassingOnly) {
  struct Row {
    const char* what;
    uint8_t hour, minute, second, hundredths;  // the time of day at the stamp
    uint64_t passedMs;
    int timeOfDayStepSeconds;  // the time of day set back (-) or ahead meanwhile
    int16_t limit;
    bool expected;
  };
  const Row rows[] = {
      {"9.99 s truncates to 9", 12, 0, 0, 0, 9990, 0, 10, false},
      {"10 s", 12, 0, 0, 0, 10000, 0, 10, true},
      {"from half a second in: 9.99 s", 12, 0, 0, 50, 9990, 0, 10, false},
      {"across midnight: 9.99 s", 23, 59, 58, 0, 9990, 0, 10, false},
      {"across midnight: 10 s", 23, 59, 58, 0, 10000, 0, 10, true},
      {"limit 0 at once", 12, 0, 0, 0, 0, 0, 0, true},
      {"a limit below 0", 12, 0, 0, 0, 0, 0, -1, true},
      {"5 s", 12, 0, 0, 0, 5000, 0, 5, true},
      {"the clock set back an hour: 1 s", 3, 0, 0, 0, 1000, -3600, 10, false},
      {"the clock set back an hour: 10 s", 3, 0, 0, 0, 10000, -3600, 10, true},
      {"the clock set back 2 s: 0.5 s", 12, 0, 0, 0, 500, -2, 10, false},
      {"the clock set ahead an hour: 1 s", 2, 0, 0, 0, 1000, 3600, 10, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    pt::SetTime(row.hour, row.minute, row.second, row.hundredths);
    const uint64_t stamp = RetryStamp();
    pt::AdvanceMs(row.passedMs);
    const platform::DosTime t = platform::GetTime();
    // Adding a day keeps the sum positive when the step is negative, and the % 24 below drops it
    // again. One second after 03:00:00, set back an hour: 10801 + 86400 - 3600 = 93601, which is
    // hour 26, so 02:00:01.
    const int seconds = (t.hour * 60 + t.minute) * 60 + t.second + 86400 + row.timeOfDayStepSeconds;
    // The step is in whole seconds, so the hundredths carry over unchanged.
    pt::SetTime(static_cast<uint8_t>(seconds / 3600 % 24), static_cast<uint8_t>(seconds / 60 % 60),
                static_cast<uint8_t>(seconds % 60), t.hundredths);
    EXPECT_EQ(ElapsedAtLeast(stamp, row.limit), row.expected);
  }
}

}  // namespace
