// The pace of what a line that does not pace itself (a socket, a pty)
// hands its UART: no faster than the speed the divisor latch gives, as a
// real line brings its bytes, with room for a burst of kReceiveBurst after
// a quiet spell, as a modem hands over what it has buffered (so keys typed
// at human speed are never held back). Each byte's turn is kept as the
// time the next one would be due had every byte come at the line's speed;
// a byte may come once that time is within the burst's allowance of now.
#pragma once

#include <algorithm>
#include <cstdint>

namespace platform::pc {

// As many bytes as the door's receive ring holds (a ring of 4000 holds
// 3999): a burst into an empty ring never overflows it.
constexpr uint64_t kReceiveBurst = 3999;

struct ReceivePace {
  uint64_t dueUs = 0;       // when the next byte would be due at the line's speed
  uint64_t openFromUs = 0;  // from when the next byte may come: dueUs less a burst's allowance
};

// A byte reached the UART at `nowUs`, on a line whose characters take
// `characterUs`.
inline void PaceTake(ReceivePace& pace, uint64_t nowUs, uint64_t characterUs) {
  pace.dueUs = std::max(pace.dueUs, nowUs) + characterUs;
  const uint64_t allowance = (kReceiveBurst - 1) * characterUs;
  pace.openFromUs = pace.dueUs > allowance ? pace.dueUs - allowance : 0;
}

}  // namespace platform::pc
