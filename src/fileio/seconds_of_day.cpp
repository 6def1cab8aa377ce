// Seconds of the day, and the whole seconds since a stamp across midnight.
#include "fileio/seconds_of_day.h"

#include <cmath>

#include "platform/clock.h"

namespace {
constexpr double kSecondsPerDay = 86400.0;
}

double SecondsOfDay() {
  const platform::DosTime t = platform::GetTime();
  return t.hour * 3600.0 + t.minute * 60.0 + t.second + t.hundredths / 100.0;
}

bool ElapsedAtLeast(double stamp, int16_t limit) {
  const double now = SecondsOfDay();
  if (now < stamp) stamp -= kSecondsPerDay;
  const int32_t elapsed = static_cast<int32_t>(std::trunc(now - stamp));
  return limit <= elapsed;
}
