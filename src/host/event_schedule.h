// The board's event schedule, SFEVENTS.DAT: 9-byte records of which the
// door heeds only kind 2, and the scan that finds today's earliest events.
//
// Record layout: byte 0 kind, byte 1 pending mark (0 = still due today),
// bytes 2..7 the time of day in seconds as a 6-byte real, byte 8 the day
// (0 = Sunday .. 6 = Saturday, 7 = every day).
#pragma once

#include <cstdint>

// The 6-byte real at `bytes`, taken to the nearest whole number (halves
// away from zero) and kept within the signed 32-bit range. Byte 0 is the
// exponent e, bytes 1..5 a 39-bit fraction f, least significant byte first,
// with the sign in the top bit of byte 5: 0 for e = 0, else
// (1 + f / 2^39) * 2^(e - 129).
int32_t RoundedReal48(const uint8_t* bytes);

// What the scan of one call keeps (0 = none found).
struct EventScan {
  int32_t pendingEarliest = 0;  // the earliest time of a pending kind-2 event of today
  int32_t anyEarliest = 0;      // the earliest time of any kind-2 event of today's day
};

// Takes one 9-byte record into the scan for the day of the week `today`.
// A time of 0 sets a working value back to "none found".
void ScanEvent(EventScan& scan, const uint8_t* record, uint8_t today);

// Minutes from `now` (a StopwatchClock reading) to the next event: to the
// earliest pending one (negative when it has passed), else to the earliest
// of today's day at that time tomorrow, else 2880. Truncates toward zero;
// kept within the signed 32-bit range.
int32_t MinutesFromScan(const EventScan& scan, int32_t now);

constexpr int32_t kNoEventMinutes = 2880;  // 48 hours
