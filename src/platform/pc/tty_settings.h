// What a tty's termios gets from the UART's registers: the standard rate
// nearest to what the divisor latch gives (and the exact speed, which
// termios2 sets where that differs), and the frame LCR sets (data bits, stop
// bits, parity including mark and space).
#pragma once

#include <termios.h>

#include <cstdint>

namespace platform::pc {

speed_t TtySpeed(uint32_t divisor);
uint32_t TtyStandardRate(uint32_t divisor);  // TtySpeed's rate in bits per second
// The speed the divisor gives exactly, rounded to whole bits per second.
uint32_t TtyExactSpeed(uint32_t divisor);

// The CSIZE, CSTOPB, PARENB, PARODD and CMSPAR bits for `lcr`.
tcflag_t TtyFrame(uint8_t lcr);
constexpr tcflag_t kTtyFrameBits = CSIZE | CSTOPB | PARENB | PARODD | CMSPAR;

}  // namespace platform::pc
