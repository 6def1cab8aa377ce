// The time of day in seconds, as the retry periods and log stamps count it.
#pragma once

#include <cstdint>

// The time of day in seconds: hours*3600 + minutes*60 + seconds +
// hundredths/100.
double SecondsOfDay();

// True when the whole seconds since `stamp` (a SecondsOfDay value) are at
// least `limit`; a clock below the stamp means the day has turned.
bool ElapsedAtLeast(double stamp, int16_t limit);
