/*
 * Checks the conversion of the time of day to seconds and the whole seconds elapsed since a stamp,
 * including past midnight. Stamps are given as plain numbers and the test clock is set straight to
 * the end moment, so no time has to pass.
 */
#include "fileio/seconds_of_day.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/testing.h"

namespace {

namespace pt = platform::testing;

TEST(SecondsOfDay, CountsHundredths) {
  pt::SetTime(1, 2, 3, 45);
  EXPECT_DOUBLE_EQ(SecondsOfDay(), 3723.45);
  pt::SetTime(23, 59, 59, 99);
  EXPECT_DOUBLE_EQ(SecondsOfDay(), 86399.99);
}

TEST(ElapsedAtLeast, WholeSecondsAcrossMidnight) {
  struct Row {
    double stamp;
    uint8_t hour, minute, second, hundredths;
    int16_t limit;
    bool expected;
  };
  const Row rows[] = {
      {43200.0, 12, 0, 9, 99, 10, false},    // 9.99 s truncates to 9
      {43200.0, 12, 0, 10, 0, 10, true},
      {43200.5, 12, 0, 10, 49, 10, false},   // 9.99 s
      {86398.0, 0, 0, 7, 99, 10, false},     // across midnight: 9.99 s
      {86398.0, 0, 0, 8, 0, 10, true},       // across midnight: 10 s
      {43200.0, 12, 0, 0, 0, 0, true},
      {43200.0, 12, 0, 0, 0, -1, true},
      {43200.0, 12, 0, 5, 0, 5, true},
  };
  // For the stamp 86398 and a clock at 7.99, the stamp becomes -2, so 9.99 s have passed and
  // truncate to 9, short of the limit of 10.
  for (const Row& row : rows) {
    pt::SetTime(row.hour, row.minute, row.second, row.hundredths);
    EXPECT_EQ(ElapsedAtLeast(row.stamp, row.limit), row.expected)
        << row.stamp << " to " << int(row.hour) << ":" << int(row.minute) << ":"
        << int(row.second) << "." << int(row.hundredths) << " limit " << row.limit;
  }
}

}  // namespace
