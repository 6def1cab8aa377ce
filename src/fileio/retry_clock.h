// The clock the retry periods run on: the monotonic clock, so that
// midnight, a daylight-saving change or a step of the time of day neither
// cuts a retry period short nor stretches it.
#pragma once

#include <cstdint>

// A stamp for the start of a retry period: milliseconds on the monotonic
// clock.
uint64_t RetryStamp();

// True when the whole seconds since `stamp` (a RetryStamp value) are at
// least `limit`.
bool ElapsedAtLeast(uint64_t stamp, int16_t limit);
