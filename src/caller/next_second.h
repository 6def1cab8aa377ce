// Sleeping until the time of day reaches its next whole second: the
// caller's limits are counted in whole seconds, so nothing they show or
// decide can change sooner unless input arrives or the line changes.
#pragma once

// Sleeps in the platform's idle wait until the next whole second of the
// time of day, or less when a key, a byte or a line change comes first.
void SleepToNextSecond();
