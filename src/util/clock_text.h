// The local time of day as texts and counts of seconds, and the count of
// time passing that the stopwatch and the caller's limits run on. The time
// of day serves what is shown and the limits set by the clock (the hours
// window, the events); time passing is measured on the monotonic clock, so
// that midnight, a daylight-saving change or a step of the time of day
// neither ends a wait early nor stretches it. Hundredths are ignored
// throughout.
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
// The event schedule counts on this.
int32_t StopwatchClock();

// hour * 3600 + minute * 60 + second: 0 at midnight, 86399 at 23:59:59.
// The door information file's logon time counts on this.
int32_t SecondsSinceMidnight();

// Whole seconds of the monotonic clock, from a start of its own: it never
// goes back, does not wrap at midnight and does not follow changes of the
// time of day. Only differences of two readings mean anything; a second
// counts once the clock has turned to it.
int64_t RunningSeconds();

// Stores RunningSeconds in `stamp`.
void StartStopwatch(int64_t& stamp);

// Whole seconds since `stamp` was taken, counted as RunningSeconds counts
// them; kept to 0..INT32_MAX.
int32_t StopwatchElapsed(int64_t stamp);
