// Reading event records and the minutes to the next event.
#include "host/event_schedule.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Turns the board's event records into a number of minutes. ScanEvent takes one record at a time,
// decodes its time with RoundedReal48 and lowers the minima in the caller's EventScan.
// MinutesFromScan then reads those minima, so it belongs after the last record.
constexpr uint8_t kEventKind = 2;
constexpr uint8_t kEveryDay = 7;
constexpr int64_t kSecondsPerDay = 86400;

// Casting a double outside the int32_t range is undefined in C++, so both limits are tested before
// the cast.
int32_t ClampToInt32(double value) {
  if (value >= static_cast<double>(std::numeric_limits<int32_t>::max())) {
    return std::numeric_limits<int32_t>::max();
  }
  if (value <= static_cast<double>(std::numeric_limits<int32_t>::min())) {
    return std::numeric_limits<int32_t>::min();
  }
  return static_cast<int32_t>(value);
}

// Replaces `earliest` by `t` when none is found yet or `t` is earlier.
void KeepEarliest(int32_t& earliest, int32_t t) {
  if (earliest == 0 || t < earliest) earliest = t;
}

}  // namespace

int32_t RoundedReal48(const uint8_t* bytes) {
  uint8_t exponent = bytes[0];
  if (exponent == 0) return 0;
  uint64_t fraction = 0;
  for (int i = 5; i >= 1; --i) fraction = (fraction << 8) | bytes[i];
  // Bit 39 is the sign, so it is masked off and the implied leading one takes its place below. For
  // 3600 the exponent byte is 140 and the significand 1.7578125, giving 1.7578125 * 2^(140 - 129)
  // = 3600.
  fraction &= (uint64_t{1} << 39) - 1;
  // 40 significant bits fit a double exactly, and 2^(e - 168) stays in range.
  double magnitude = std::ldexp(static_cast<double>((uint64_t{1} << 39) | fraction), exponent - 168);
  double value = (bytes[5] & 0x80) ? -magnitude : magnitude;
  return ClampToInt32(std::round(value));
}

void ScanEvent(EventScan& scan, const uint8_t* record, uint8_t today) {
  uint8_t kind = record[0];
  uint8_t pendingMark = record[1];
  uint8_t day = record[8];
  if (kind != kEventKind || (day != today && day != kEveryDay)) return;
  int32_t t = RoundedReal48(record + 2);
  if (pendingMark == 0) KeepEarliest(scan.pendingEarliest, t);
  KeepEarliest(scan.anyEarliest, t);
}

int32_t MinutesFromScan(const EventScan& scan, int32_t now) {
  int64_t seconds = 0;
  if (scan.pendingEarliest > 0) {
    seconds = int64_t{scan.pendingEarliest} - now;
  } else if (scan.anyEarliest > 0) {
    // With now at 80000 and the earliest at 3600 this is 86400 - 80000 + 3600 = 10000 seconds, or
    // 166 minutes.
    seconds = kSecondsPerDay - now + scan.anyEarliest;
  } else {
    return kNoEventMinutes;
  }
  int64_t minutes = seconds / 60;  // truncates toward zero
  return static_cast<int32_t>(std::clamp<int64_t>(minutes, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}
