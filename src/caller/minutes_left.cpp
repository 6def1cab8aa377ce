#include "caller/minutes_left.h"

#include <algorithm>

#include "host/door_info.h"
#include "util/clock_text.h"

int32_t TimeAdjustSeconds = 0;

namespace {

constexpr int64_t kSecondsPerDay = 86400;
constexpr int64_t kMostMinutes = 65535;

// Taken once at start-up: the seconds used by then, and when that was.
struct CallTime {
  int64_t usedAtStart = 0;  // seconds from logon to the start-up
  int64_t startedAt = 0;    // RunningSeconds at the start-up
};

CallTime Call;

// Seconds from the logon time to `now`, both in seconds since midnight.
int64_t SecondsSinceLogon(int64_t logon, int64_t now) {
  int64_t used = now - logon;
  if (used < -int64_t{kLogonAheadSeconds}) used += kSecondsPerDay;
  return std::max<int64_t>(used, 0);
}

}  // namespace

void StartCallTime() {
  Call.startedAt = RunningSeconds();
  Call.usedAtStart = SecondsSinceLogon(DoorInfo.logonSeconds, SecondsSinceMidnight());
}

uint16_t MinutesLeft() {
  const int64_t allowed =
      int64_t{DoorInfo.minutesThisCall} * 60 + DoorInfo.extraSeconds + TimeAdjustSeconds;
  const int64_t used = Call.usedAtStart + (RunningSeconds() - Call.startedAt);
  const int64_t remaining = allowed - used;
  if (remaining <= 0) return 0;
  return static_cast<uint16_t>(std::min(remaining / 60 + 1, kMostMinutes));
}
