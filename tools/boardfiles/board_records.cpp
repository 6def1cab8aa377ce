// The board's record files: node, system and event records.
#include "boardfiles/board_records.h"

#include <algorithm>
#include <cmath>

namespace boardfiles {

namespace {

// The fraction's full scale, 2^39: a fraction field holds 0 up to one less than this, and the
// implied leading 1 has this weight.
constexpr uint64_t kFractionOne = uint64_t{1} << 39;

// Puts a length byte and the text at `offset`, as far as the record holds.
void PutLengthPrefixed(std::string& record, std::size_t offset, std::string_view text) {
  std::size_t length = std::min<std::size_t>(text.size(), 255);
  record[offset] = static_cast<char>(length);
  for (std::size_t i = 0; i < length && offset + 1 + i < record.size(); ++i) {
    record[offset + 1 + i] = text[i];
  }
}

}  // namespace

std::string NodeRecord(std::string_view systemDir) {
  std::string record(kNodeRecordSize, '\0');
  PutLengthPrefixed(record, kSystemDirOffset, systemDir);
  return record;
}

std::string SystemRecord(std::string_view boardName) {
  std::string record(kSystemRecordSize, '\0');
  PutLengthPrefixed(record, 0, boardName);
  return record;
}

Real48 ToReal48(double value) {
  Real48 real{};
  if (value == 0 || std::isnan(value)) return real;
  bool negative = value < 0;
  int exponent = 0;
  double mantissa = std::frexp(std::fabs(value), &exponent);  // [0.5, 1)
  // |value| = (2 * mantissa) * 2^(exponent - 1), with 2 * mantissa in [1, 2).
  uint64_t scaled = static_cast<uint64_t>(std::llround(std::ldexp(mantissa * 2 - 1, 39)));
  int e = exponent - 1 + 129;
  // A value just below a power of two can round up to a fraction of 2^39, which the field cannot
  // hold; it becomes fraction 0 with the next exponent.
  if (scaled == kFractionOne) {
    scaled = 0;
    ++e;
  }
  // Tested after the carry above, which can itself lift e from 255 to 256. Infinity needs its own
  // test because frexp leaves its exponent unspecified.
  if (std::isinf(value) || e > 255) {
    e = 255;
    scaled = kFractionOne - 1;
  }
  // Exponent byte 0 means zero, so a value this small loses its sign as well.
  if (e < 1) return real;
  real[0] = static_cast<uint8_t>(e);
  for (int i = 1; i <= 5; ++i) {
    real[i] = static_cast<uint8_t>(scaled >> (8 * (i - 1)));
  }
  real[5] = static_cast<uint8_t>((real[5] & 0x7f) | (negative ? 0x80 : 0));
  return real;
}

double FromReal48(const Real48& real) {
  if (real[0] == 0) return 0;
  uint64_t fraction = 0;
  // Starting at byte 5 puts the sign in bit 39, which the mask below clears.
  for (int i = 5; i >= 1; --i) fraction = (fraction << 8) | real[i];
  fraction &= kFractionOne - 1;
  double value = std::ldexp(static_cast<double>(kFractionOne + fraction), real[0] - 129 - 39);
  return (real[5] & 0x80) ? -value : value;
}

// Takes the six time bytes as they are, so a caller can also store patterns that ToReal48 never
// produces.
std::string EventRecord(uint8_t kind, uint8_t pendingMark, const Real48& time, uint8_t day) {
  std::string record(kEventRecordSize, '\0');
  record[0] = static_cast<char>(kind);
  record[1] = static_cast<char>(pendingMark);
  for (int i = 0; i < 6; ++i) record[2 + i] = static_cast<char>(time[i]);
  record[8] = static_cast<char>(day);
  return record;
}

std::string EventRecord(uint8_t kind, uint8_t pendingMark, double seconds, uint8_t day) {
  return EventRecord(kind, pendingMark, ToReal48(seconds), day);
}

}  // namespace boardfiles
