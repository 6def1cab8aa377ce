// Dates as whole days, for ages of accounts and for dates read from files.
#pragma once

#include <cstdint>

// Days since 1 January 1970 of a date of the Gregorian calendar.
int64_t DayNumber(int year, int month, int day);

// True for a real date from 1980 to 2107 (what a DOS date can hold).
bool DosDateValid(int year, int month, int day);

// 0 = Sunday .. 6 = Saturday.
uint16_t DayOfWeek(int year, int month, int day);
