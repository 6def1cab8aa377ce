// Day numbers by the usual count of 400-year eras from 1 March.
#include "admin/calendar_days.h"

int64_t DayNumber(int year, int month, int day) {
  // January and February count with the year before, which puts the leap day last.
  const int64_t y = month <= 2 ? year - 1 : year;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yearOfEra = y - era * 400;
  // Counted from 1 March: 1 March gives 0, and 29 February gives 337 + 28 = 365.
  const int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

bool DosDateValid(int year, int month, int day) {
  if (year < 1980 || year > 2107 || month < 1 || month > 12 || day < 1) return false;
  const int nextYear = month == 12 ? year + 1 : year;
  const int nextMonth = month == 12 ? 1 : month + 1;
  return day <= DayNumber(nextYear, nextMonth, 1) - DayNumber(year, month, 1);
}

uint16_t DayOfWeek(int year, int month, int day) {
  // 1 January 1970 was a Thursday.
  const int64_t days = DayNumber(year, month, day);
  // Before 1970 the remainder can be as low as -6; adding 7 keeps the result from going negative.
  return static_cast<uint16_t>(((days % 7) + 7 + 4) % 7);
}
