// MinutesLeft: whole minutes rounded up, the day turning since logon, a
// logon time a little ahead of our clock, the door's own adjustments,
// absurd values kept in range, and the time passing after start-up counted
// whatever the time of day does meanwhile.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

#include "caller/caller_test_fixture.h"

namespace {

using MinutesLeftTest = CallerTest;

// At start-up: the time used is the time of day less the logon time.
TEST_F(MinutesLeftTest, CountsStartedMinutesAndThePassingOfMidnight) {
  struct Row {
    const char* what;
    int32_t minutesThisCall, logonSeconds, extraSeconds, adjust;
    uint8_t hour, minute, second;
    uint16_t minutes;
  };
  const Row rows[] = {
      {"used up exactly", 60, 39600, 0, 0, 12, 0, 0, 0},
      {"one second left", 60, 39601, 0, 0, 12, 0, 0, 1},
      {"59 seconds left", 60, 39659, 0, 0, 12, 0, 0, 1},
      {"60 seconds left", 60, 39660, 0, 0, 12, 0, 0, 2},
      {"119 seconds left", 60, 39719, 0, 0, 12, 0, 0, 2},
      {"past the end", 10, 39600, 0, 0, 12, 0, 0, 0},
      {"extra seconds count", 0, 43200, 600, 0, 12, 0, 0, 11},
      {"a deposit of 10 minutes", 30, 43200, 0, -600, 12, 0, 0, 21},
      {"a withdrawal of 5 minutes", 30, 43200, 0, 300, 12, 0, 0, 36},
      {"logon 23:50, 30 minutes, at midnight", 30, 85800, 0, 0, 0, 0, 0, 21},
      {"logon 23:50, 30 minutes, at 00:20", 30, 85800, 0, 0, 0, 20, 0, 0},
      {"logon 23:50, 30 minutes, at 23:59:59", 30, 85800, 0, 0, 23, 59, 59, 21},
      {"absurd allowance kept to 65535", INT32_MAX, 0, INT32_MAX, INT32_MAX, 12, 0, 0, 65535},
      {"absurd debt is used up", INT32_MIN, 0, INT32_MIN, INT32_MIN, 12, 0, 0, 0},
      {"no overflow past 65535 minutes", 70000, 0, 0, 0, 0, 0, 0, 65535},
      {"logon 2 s ahead of our clock", 60, 43202, 0, 0, 12, 0, 0, 61},
      {"logon 10 minutes ahead of our clock", 60, 43800, 0, 0, 12, 0, 0, 61},
      {"logon 10 minutes and a second ahead: yesterday's", 60, 43801, 0, 0, 12, 0, 0, 0},
      {"logon 23:59:58 yesterday, at 00:00:00", 60, 86398, 0, 0, 0, 0, 0, 60},
      {"logon 00:05 today, at 23:58: used up", 60, 300, 0, 0, 23, 58, 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    DoorInfo.minutesThisCall = row.minutesThisCall;
    DoorInfo.logonSeconds = row.logonSeconds;
    DoorInfo.extraSeconds = row.extraSeconds;
    TimeAdjustSeconds = row.adjust;
    line::SetTime(row.hour, row.minute, row.second);
    StartCallTime();
    EXPECT_EQ(MinutesLeft(), row.minutes);
  }
}

// After start-up the time used grows with the monotonic clock only: a
// daylight-saving change (the time of day an hour back or ahead) or a step
// of the clock neither ends the call early nor stretches it.
TEST_F(MinutesLeftTest, CountsTimePassingWhateverTheTimeOfDayDoes) {
  struct Row {
    const char* what;
    int32_t minutesThisCall;
    uint8_t logonHour, logonMinute, logonSecond;
    uint8_t startHour, startMinute, startSecond;  // the door starts
    uint64_t beforeStepMs;                        // time passing, then the step
    uint8_t stepHour, stepMinute, stepSecond;     // the time of day set to
    uint64_t afterStepMs;                         // time passing after it
    uint16_t minutes;
  };
  const Row rows[] = {
      // 30:30 used at 03:00 summer time, then 60 s: 88:30 left.
      {"autumn: 03:00 becomes 02:00", 120, 2, 29, 30, 2, 59, 50, 10000, 2, 0, 0, 60000, 89},
      // 10:00 used at 02:00, then 60 s: 49:00 left.
      {"spring: 02:00 becomes 03:00", 60, 1, 50, 0, 1, 59, 50, 10000, 3, 0, 0, 60000, 50},
      {"the clock set back 2 s after logon", 60, 12, 0, 0, 12, 0, 0, 0, 11, 59, 58, 0, 61},
      {"the clock set back 2 s, then 61 s", 60, 12, 0, 0, 12, 0, 0, 0, 11, 59, 58, 61000, 59},
      {"the clock set ahead an hour", 60, 11, 59, 30, 12, 0, 0, 0, 13, 0, 0, 0, 60},
      {"the clock set ahead past midnight", 60, 23, 0, 0, 23, 0, 0, 1000, 0, 30, 0, 0, 60},
      {"the time used up on the monotonic clock", 60, 12, 0, 0, 12, 0, 0, 3599000, 11, 0, 0, 1000, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Restart();
    DoorInfo.minutesThisCall = row.minutesThisCall;
    DoorInfo.logonSeconds = (row.logonHour * 60 + row.logonMinute) * 60 + row.logonSecond;
    line::SetTime(row.startHour, row.startMinute, row.startSecond);
    StartCallTime();
    line::AdvanceMs(row.beforeStepMs);
    line::SetTime(row.stepHour, row.stepMinute, row.stepSecond);
    line::AdvanceMs(row.afterStepMs);
    EXPECT_EQ(MinutesLeft(), row.minutes);
  }
}

}  // namespace
