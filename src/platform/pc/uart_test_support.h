// What the PC's tests do with the UARTs, as a driver would: register
// sequences through PortIn and PortOut.
#pragma once

#include <cstdint>

#include "platform/pc.h"

namespace platform::pc::test {

constexpr uint16_t kCom1 = 0x3F8, kCom2 = 0x2F8, kCom3 = 0x3E8, kCom4 = 0x2E8;
constexpr uint16_t kIerPort = 1, kIirPort = 2, kLcrPort = 3, kMcrPort = 4, kLsrPort = 5, kMsrPort = 6, kScrPort = 7;

// A driver's open: the divisor, 8N1, then DTR, RTS and OUT2, then IER.
inline void ProgramUart(uint16_t base, uint16_t divisor, uint8_t ier) {
  PortOut(base + kLcrPort, 0x80);
  PortOut(base + 1, static_cast<uint8_t>(divisor >> 8));
  PortOut(base + 0, static_cast<uint8_t>(divisor & 0xFF));
  PortOut(base + kLcrPort, 0x03);
  PortOut(base + kMcrPort, 0x0B);
  PortOut(base + kIerPort, ier);
}

inline void UnmaskIrq(int irq) {
  PortOut(0x21, static_cast<uint8_t>(PortIn(0x21) & ~(1u << irq)));
}

inline void EndOfInterrupt() { PortOut(0x20, 0x20); }

}  // namespace platform::pc::test
