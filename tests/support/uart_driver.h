// What tests do with the simulated PC's UARTs, as a driver would: the COM
// ports' addresses and register sequences through PortIn and PortOut.
#pragma once

#include <cstdint>

#include "platform/pc.h"
#include "platform/uart_registers.h"

namespace line_test {

constexpr uint16_t kCom1 = platform::kCom1Base, kCom2 = platform::kCom2Base,
                   kCom3 = platform::kCom3Base, kCom4 = platform::kCom4Base;

// A driver's open: the divisor, 8N1, then DTR, RTS and OUT2, then IER.
inline void ProgramUart(uint16_t base, uint16_t divisor, uint8_t ier) {
  using namespace platform;
  PortOut(base + kLcr, kLcrDlab);
  PortOut(base + kDlm, static_cast<uint8_t>(divisor >> 8));
  PortOut(base + kDll, static_cast<uint8_t>(divisor & 0xFF));
  PortOut(base + kLcr, 0x03);
  PortOut(base + kMcr, kMcrDtr | kMcrRts | kMcrOut2);
  PortOut(base + kIer, ier);
}

inline void UnmaskIrq(int irq) {
  using namespace platform;
  PortOut(kPicMaskPort, static_cast<uint8_t>(PortIn(kPicMaskPort) & ~(1u << irq)));
}

inline void EndOfInterrupt() { platform::PortOut(platform::kPicCommandPort, platform::kPicEndOfInterrupt); }

}  // namespace line_test
