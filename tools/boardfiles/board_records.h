// The board's own record files as far as the door reads them: SFNODE.DAT
// (256-byte records naming the system directory), SFSYSTEM.DAT (252-byte
// records) and SFEVENTS.DAT (9-byte event records with a 6-byte real).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace boardfiles {

constexpr std::size_t kNodeRecordSize = 256;
constexpr std::size_t kSystemRecordSize = 252;
constexpr std::size_t kEventRecordSize = 9;
constexpr std::size_t kSystemDirOffset = 18;

// One SFNODE.DAT record: zeros, with `systemDir` as a length-prefixed text
// at offset 18 (the length byte is the text's length, at most 255; the
// characters that do not fit the record are left out, so a directory of
// more than 237 characters gives a length byte that runs past the record).
std::string NodeRecord(std::string_view systemDir);

// One SFSYSTEM.DAT record: `boardName` as a length-prefixed text at offset
// 0, zeros elsewhere. The door only proves the record can be read.
std::string SystemRecord(std::string_view boardName = "VORTAN TEST BOARD");

// A 6-byte real: byte 0 the exponent e, bytes 1..5 a 39-bit fraction f
// (least significant byte first) with the sign in the top bit of byte 5;
// the value is 0 for e = 0, else (1 + f / 2^39) * 2^(e - 129).
using Real48 = std::array<uint8_t, 6>;

// The nearest 6-byte real to `value`. Values too small for the format give
// 0; values too large give the largest of their sign.
Real48 ToReal48(double value);

// The value a 6-byte real holds.
double FromReal48(const Real48& real);

// Event kinds: the door heeds only kind 2.
constexpr uint8_t kEventKindDoorLimit = 2;
constexpr uint8_t kEveryDay = 7;

// One SFEVENTS.DAT record: kind, pending mark (0 = still due today), the
// time of day in seconds as a 6-byte real, the day (0 = Sunday .. 6 =
// Saturday, 7 = every day).
std::string EventRecord(uint8_t kind, uint8_t pendingMark, double seconds, uint8_t day);
std::string EventRecord(uint8_t kind, uint8_t pendingMark, const Real48& time, uint8_t day);

// Seconds after midnight of hh:mm:ss.
constexpr double ClockSeconds(int hour, int minute, int second = 0) {
  return hour * 3600.0 + minute * 60.0 + second;
}

}  // namespace boardfiles
