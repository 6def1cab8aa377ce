#include "util/clock_text.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/testing.h"

namespace {

using platform::testing::SetTime;

TEST(ClockTextTest, TimeTextsAndCountsTable) {
  struct Case {
    uint8_t hour, minute, second;
    std::string text12;
    std::string text24;
    int32_t stopwatch;
  };
  const Case cases[] = {
      {0, 0, 0, "0:00:00 a.m.", "00:00:00", 1},
      {0, 5, 7, "0:05:07 a.m.", "00:05:07", 308},
      {9, 30, 0, "9:30:00 a.m.", "09:30:00", 34201},
      {11, 59, 59, "11:59:59 a.m.", "11:59:59", 43200},
      {12, 0, 0, "12:00:00 p.m.", "12:00:00", 43201},
      {12, 45, 9, "12:45:09 p.m.", "12:45:09", 45910},
      {13, 4, 5, " 1:04:05 p.m.", "13:04:05", 47046},
      {21, 59, 0, " 9:59:00 p.m.", "21:59:00", 79141},
      {22, 10, 0, "10:10:00 p.m.", "22:10:00", 79801},
      {23, 59, 59, "11:59:59 p.m.", "23:59:59", 86400},
  };
  for (const Case& c : cases) {
    SetTime(c.hour, c.minute, c.second, 99);  // hundredths are ignored
    EXPECT_EQ(TimeText12(), c.text12);
    EXPECT_EQ(TimeText24(), c.text24);
    EXPECT_EQ(StopwatchClock(), c.stopwatch) << c.text24;
    EXPECT_EQ(SecondsSinceMidnight(), c.stopwatch - 1) << c.text24;
  }
}

// The stopwatch counts the turns of the monotonic clock's second between
// the stamp and the reading. The time of day plays no part: not midnight,
// not a clock set back or ahead meanwhile.
TEST(StopwatchTest, CountsTheMonotonicSecondsWhateverTheTimeOfDay) {
  struct Case {
    const char* what;
    uint8_t startHour, startMinute, startSecond;
    uint64_t phaseMs;   // into the monotonic second when the stamp is taken
    uint64_t passedMs;  // on the monotonic clock
    uint8_t readHour, readMinute, readSecond;  // the time of day then
    int32_t elapsed;
  };
  const Case cases[] = {
      {"across midnight", 23, 59, 50, 0, 15000, 0, 0, 5, 15},
      {"one turn of the second", 23, 59, 59, 999, 1, 0, 0, 0, 1},
      {"within one second", 9, 0, 0, 0, 999, 9, 0, 0, 0},
      {"100 seconds", 9, 0, 0, 0, 100000, 9, 1, 40, 100},
      {"the clock set back an hour", 3, 0, 0, 0, 5000, 2, 0, 5, 5},
      {"the clock set ahead an hour", 2, 0, 0, 500, 5000, 3, 0, 5, 5},
      {"the clock set back 2 seconds", 12, 0, 0, 0, 1000, 11, 59, 59, 1},
      {"the clock standing still", 12, 0, 0, 0, 16000, 12, 0, 0, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const uint64_t intoSecond = platform::MonotonicMs() % 1000;
    platform::testing::AdvanceMs((1000 - intoSecond) % 1000 + c.phaseMs);
    SetTime(c.startHour, c.startMinute, c.startSecond);
    int64_t stamp = 0;
    StartStopwatch(stamp);
    EXPECT_EQ(stamp, RunningSeconds());
    platform::testing::AdvanceMs(c.passedMs);
    SetTime(c.readHour, c.readMinute, c.readSecond);
    EXPECT_EQ(StopwatchElapsed(stamp), c.elapsed);
  }
}

TEST(StopwatchTest, FollowsTheTestClock) {
  SetTime(23, 59, 58);
  int64_t stamp = 0;
  StartStopwatch(stamp);
  platform::testing::AdvanceMs(999);
  EXPECT_EQ(StopwatchElapsed(stamp), 0);
  platform::testing::AdvanceMs(16001);
  EXPECT_EQ(StopwatchElapsed(stamp), 17);
}

}  // namespace
