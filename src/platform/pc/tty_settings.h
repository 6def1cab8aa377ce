// What a tty's termios gets from the UART's registers: the speed nearest
// to what the divisor latch gives, and the frame LCR sets (data bits, stop
// bits, parity including mark and space).
#pragma once

#include <termios.h>

#include <cstdint>

namespace platform::pc {

speed_t TtySpeed(uint32_t divisor);

// The CSIZE, CSTOPB, PARENB, PARODD and CMSPAR bits for `lcr`.
tcflag_t TtyFrame(uint8_t lcr);
constexpr tcflag_t kTtyFrameBits = CSIZE | CSTOPB | PARENB | PARODD | CMSPAR;

}  // namespace platform::pc
