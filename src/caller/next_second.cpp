#include "caller/next_second.h"

#include <cstdint>

#include "platform/clock.h"
#include "platform/wait.h"

void SleepToNextSecond() {
  // A wait that runs its full length ends exactly at the turn of the
  // monotonic second, never before it.
  const uint64_t intoSecond = platform::TimePassingMs() % 1000;
  platform::IdleWait(static_cast<uint32_t>(1000 - intoSecond));
}
