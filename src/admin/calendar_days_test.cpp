/*
 * Pins the day count to its zero day and to a leap February, the weekdays to known dates, and date
 * checking to its limits.
 */
#include "admin/calendar_days.h"

#include <gtest/gtest.h>

namespace {

TEST(CalendarDays, NumbersWeekdaysAndRealDates) {
  EXPECT_EQ(DayNumber(1970, 1, 1), 0);
  EXPECT_EQ(DayNumber(2026, 1, 5) - DayNumber(2025, 1, 5), 365);
  EXPECT_EQ(DayNumber(2024, 3, 1) - DayNumber(2024, 2, 28), 2);
  EXPECT_EQ(DayOfWeek(2026, 1, 5), 1);  // a Monday
  EXPECT_EQ(DayOfWeek(2026, 7, 3), 5);  // a Friday
  EXPECT_EQ(DayOfWeek(1980, 1, 1), 2);  // a Tuesday
  EXPECT_TRUE(DosDateValid(2024, 2, 29));
  EXPECT_FALSE(DosDateValid(2026, 2, 29));
  // A century year not divisible by 400 has no leap day.
  EXPECT_FALSE(DosDateValid(2100, 2, 29));
  EXPECT_FALSE(DosDateValid(2026, 4, 31));
  EXPECT_FALSE(DosDateValid(1979, 12, 31));
  EXPECT_FALSE(DosDateValid(2026, 13, 1));
  EXPECT_TRUE(DosDateValid(2107, 12, 31));
}

}  // namespace
