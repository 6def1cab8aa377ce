// MinutesLeft: whole minutes rounded up, the day turning since logon, the
// door's own adjustments, and absurd values kept in range.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

#include "caller/caller_test_fixture.h"

namespace {

using MinutesLeftTest = CallerTest;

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
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    DoorInfo.minutesThisCall = row.minutesThisCall;
    DoorInfo.logonSeconds = row.logonSeconds;
    DoorInfo.extraSeconds = row.extraSeconds;
    TimeAdjustSeconds = row.adjust;
    line::SetTime(row.hour, row.minute, row.second);
    EXPECT_EQ(MinutesLeft(), row.minutes);
  }
}

}  // namespace
