// The UART's speed and frame in termios terms; see tty_settings.h.
#include "platform/pc/tty_settings.h"

#include "platform/pc/uart16450.h"

namespace platform::pc {

namespace {

// The termios code need not equal the rate, so the number is kept beside it for measuring
// distances.
struct Speed {
  uint32_t bitsPerSecond;
  speed_t code;
};

constexpr Speed kSpeeds[] = {
    {50, B50},       {75, B75},       {110, B110},     {134, B134},     {150, B150},
    {200, B200},     {300, B300},     {600, B600},     {1200, B1200},   {1800, B1800},
    {2400, B2400},   {4800, B4800},   {9600, B9600},   {19200, B19200}, {38400, B38400},
    {57600, B57600}, {115200, B115200},
};

}  // namespace

// Adding half the divisor rounds to nearest: divisor 11 gives 115205 / 11 = 10473, where plain
// division gives 10472. A zero divisor counts as 65536 and gives 2.
uint32_t TtyExactSpeed(uint32_t divisor) {
  if (divisor == 0) divisor = 65536;
  return (kUartClock + divisor / 2) / divisor;
}

namespace {

const Speed& NearestStandard(uint32_t divisor) {
  const uint32_t wanted = TtyExactSpeed(divisor);
  const Speed* best = &kSpeeds[0];
  uint32_t bestGap = UINT32_MAX;
  for (const Speed& speed : kSpeeds) {
    // The smaller is taken from the larger because the values are unsigned and would wrap.
    const uint32_t gap = speed.bitsPerSecond > wanted ? speed.bitsPerSecond - wanted : wanted - speed.bitsPerSecond;
    // On a tie the earlier entry stays, which is the slower rate as kSpeeds ascends.
    if (gap < bestGap) {
      bestGap = gap;
      best = &speed;
    }
  }
  return *best;
}

}  // namespace

speed_t TtySpeed(uint32_t divisor) { return NearestStandard(divisor).code; }

uint32_t TtyStandardRate(uint32_t divisor) { return NearestStandard(divisor).bitsPerSecond; }

tcflag_t TtyFrame(uint8_t lcr) {
  constexpr tcflag_t kSizes[4] = {CS5, CS6, CS7, CS8};
  tcflag_t frame = kSizes[lcr & 0x03];
  if (lcr & 0x04) frame |= CSTOPB;
  // The parity select and stick bits count only while parity is enabled.
  if (lcr & 0x08) {
    frame |= PARENB;
    if (!(lcr & 0x10)) frame |= PARODD;  // odd; with stick parity, mark
    if (lcr & 0x20) frame |= CMSPAR;
  }
  return frame;
}

}  // namespace platform::pc
