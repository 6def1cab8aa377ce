#include "caller/minutes_left.h"

#include <algorithm>

#include "host/door_info.h"
#include "util/clock_text.h"

int32_t TimeAdjustSeconds = 0;

namespace {

constexpr int64_t kSecondsPerDay = 86400;
constexpr int64_t kMostMinutes = 65535;

}  // namespace

uint16_t MinutesLeft() {
  const int64_t budget = int64_t{DoorInfo.minutesThisCall} * 60 + DoorInfo.logonSeconds +
                         DoorInfo.extraSeconds + TimeAdjustSeconds;
  int64_t now = SecondsSinceMidnight();
  if (now < DoorInfo.logonSeconds) now += kSecondsPerDay;
  const int64_t remaining = budget - now;
  if (remaining <= 0) return 0;
  return static_cast<uint16_t>(std::min(remaining / 60 + 1, kMostMinutes));
}
