// Sleeping until the monotonic clock reaches its next whole second: the
// caller's limits are counted in its whole seconds (RunningSeconds), so
// nothing they show or decide can change sooner unless input arrives or
// the line changes.
#pragma once

// Sleeps in the platform's idle wait until the next whole second of the
// monotonic clock, or less when a key, a byte or a line change comes first.
void SleepToNextSecond();
