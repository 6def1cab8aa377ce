// Retry periods on the monotonic clock.
#include "fileio/retry_clock.h"

#include "platform/clock.h"

uint64_t RetryStamp() { return platform::TimePassingMs(); }

bool ElapsedAtLeast(uint64_t stamp, int16_t limit) {
  const uint64_t now = platform::TimePassingMs();
  // A stamp ahead of the clock counts as 0 seconds, because the unsigned difference would wrap;
  // 9990 ms gives 9.
  const int64_t wholeSeconds = now < stamp ? 0 : static_cast<int64_t>((now - stamp) / 1000);
  return int64_t{limit} <= wholeSeconds;
}
