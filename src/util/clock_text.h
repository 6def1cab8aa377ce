// The local time of day as texts and counts of seconds, and a stopwatch in
// whole seconds that survives midnight. Hundredths are ignored throughout.
#pragma once

#include <cstdint>
#include <string>

// "9:30:00 a.m.", "12:45:09 p.m.", " 1:04:05 p.m.", "0:05:07 a.m.": the
// morning hours without a leading blank, the hours 13 to 21 as one digit
// after a blank, the hour after midnight as 0.
std::string TimeText12();

// "hh:mm:ss", each part two digits.
std::string TimeText24();

// hour * 3600 + minute * 60 + second + 1: 1 at midnight, 86400 at 23:59:59.
// The stopwatch and the event schedule count on this.
int32_t StopwatchClock();

// hour * 3600 + minute * 60 + second: 0 at midnight, 86399 at 23:59:59.
// The caller-input watch and the door information file count on this.
int32_t SecondsSinceMidnight();

// Stores StopwatchClock in `stamp`.
void StartStopwatch(int32_t& stamp);

// Whole seconds since `stamp` was taken; a stamp from before midnight counts
// across it (23:59:50 to 00:00:05 is 15).
int32_t StopwatchElapsed(int32_t stamp);
