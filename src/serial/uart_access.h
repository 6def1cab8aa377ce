// The one way the driver reaches a UART register: the port's base address
// plus the register's offset, through the PC's I/O ports; and the register
// values only the driver uses. The register map itself is the platform's
// (platform/uart_registers.h).
#pragma once

#include <cstdint>

#include "platform/pc.h"
#include "platform/uart_registers.h"
#include "serial/serial_port.h"

// An open port's MCR: DTR, RTS and OUT2 (the interrupt line).
constexpr uint8_t kMcrOpen = platform::kMcrDtr | platform::kMcrRts | platform::kMcrOut2;
// IIR bits 3..7: not a 16450 (or a 16550 with its FIFOs on).
constexpr uint8_t kIirNotFamily = 0xF8;

inline uint8_t ReadUartRegister(const SerialPort& p, uint16_t offset) {
  return platform::PortIn(static_cast<uint16_t>(p.Base + offset));
}

inline void WriteUartRegister(const SerialPort& p, uint16_t offset, uint8_t value) {
  platform::PortOut(static_cast<uint16_t>(p.Base + offset), value);
}
