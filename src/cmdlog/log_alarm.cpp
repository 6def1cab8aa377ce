// The log set-up's alarm: warbles swept on the speaker, step after step
// with no wait between (the speed of the machine sets their length).
#include <cstdint>

#include "cmdlog/activity_log.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "util/keyboard.h"

namespace {

void SweepUp(int32_t from, int32_t to) {
  for (int32_t hertz = from; hertz <= to; ++hertz) platform::Sound(static_cast<uint16_t>(hertz));
}

void SweepDown(int32_t from, int32_t to) {
  for (int32_t hertz = from; hertz >= to; --hertz) platform::Sound(static_cast<uint16_t>(hertz));
}

}  // namespace

void Warble(uint16_t low, uint16_t high) {
  for (int i = 0; i < 5; ++i) {
    SweepUp(low, high);
    SweepDown(high, low);
    SweepUp(low, high);
    SweepDown(high, low);
  }
  platform::NoSound();
}

void AlarmSound(uint16_t low, uint16_t high, uint32_t pauseMs, uint8_t repeats, bool stopOnKey) {
  if (repeats == 0) repeats = 1;
  while (repeats > 0) {
    Warble(low, high);
    --repeats;
    if (stopOnKey && KeyPressed()) break;
    if (repeats > 0) platform::DelayMs(pauseMs);
  }
}
