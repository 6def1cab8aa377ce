// Time of day texts, seconds since midnight and the stopwatch.
#include "util/clock_text.h"

#include <algorithm>
#include <cstdint>

#include "platform/clock.h"
#include "util/strings.h"

namespace {

// Pads on the left, so 5 gives "05".
std::string TwoDigits(int value) { return AlignRight(NumberText(value), 2, '0'); }

}  // namespace

std::string TimeText12() {
  platform::DosTime now = platform::GetTime();
  std::string minutesAndSeconds = ":" + TwoDigits(now.minute) + ":" + TwoDigits(now.second);
  // 13 to 23 come here: 13 becomes " 1" and 22 becomes "10". 0 and 12 fall through and are shown
  // as they are.
  if (now.hour > 12) {
    return AlignRight(NumberText(now.hour - 12), 2, ' ') + minutesAndSeconds + " p.m.";
  }
  return NumberText(now.hour) + minutesAndSeconds + (now.hour == 12 ? " p.m." : " a.m.");
}

std::string TimeText24() {
  platform::DosTime now = platform::GetTime();
  return TwoDigits(now.hour) + ":" + TwoDigits(now.minute) + ":" + TwoDigits(now.second);
}

int32_t SecondsSinceMidnight() {
  platform::DosTime now = platform::GetTime();
  // 23:59:59 gives (23 * 60 + 59) * 60 + 59 = 86399, more than 16 bits hold.
  return (int32_t{now.hour} * 60 + now.minute) * 60 + now.second;
}

int32_t StopwatchClock() { return SecondsSinceMidnight() + 1; }

int64_t RunningSeconds() { return static_cast<int64_t>(platform::TimePassingMs() / 1000); }

void StartStopwatch(int64_t& stamp) { stamp = RunningSeconds(); }

int32_t StopwatchElapsed(int64_t stamp) {
  // The clamp works on the 64-bit difference, so the narrowing cannot wrap; a stamp ahead of the
  // clock gives 0.
  return static_cast<int32_t>(std::clamp<int64_t>(RunningSeconds() - stamp, 0, INT32_MAX));
}
