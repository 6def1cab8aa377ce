#include "caller/next_second.h"

#include <cstdint>

#include "platform/clock.h"
#include "platform/wait.h"

void SleepToNextSecond() {
  // The clock reads whole hundredths, so the rest of this second is at
  // most (100 - hundredths) * 10 ms: a wait that runs its full length ends
  // at the turn of the second or just after it, never before.
  const platform::DosTime now = platform::GetTime();
  platform::IdleWait(static_cast<uint32_t>(100 - now.hundredths) * 10);
}
