// The 8250-family UART's registers and bits, the 8259's ports, the flow
// control bytes and the driver's own status values; and the one way the
// driver reaches a UART register (base address + offset).
#pragma once

#include <cstdint>

#include "platform/pc.h"
#include "serial/serial_port.h"

constexpr uint8_t Xon = 0x11;
constexpr uint8_t Xoff = 0x13;

// Register offsets from the base address.
constexpr uint16_t RegData = 0;  // RBR (read), THR (write); divisor low with DLAB
constexpr uint16_t RegIer = 1;   // interrupt enable; divisor high with DLAB
constexpr uint16_t RegIir = 2;   // interrupt identification (read)
constexpr uint16_t RegLcr = 3;   // line control
constexpr uint16_t RegMcr = 4;   // modem control
constexpr uint16_t RegLsr = 5;   // line status
constexpr uint16_t RegMsr = 6;   // modem status

constexpr uint8_t LcrDlab = 0x80;       // divisor latch access
constexpr uint8_t IerAll = 0x0F;        // received data, THR empty, line status, modem status
constexpr uint8_t IirNotFamily = 0xF8;  // bits 3..7: not a 16450 (or a 16550 with its FIFOs on)
constexpr uint8_t McrDtr = 0x01;
constexpr uint8_t McrRts = 0x02;
constexpr uint8_t McrOpen = 0x0B;       // DTR, RTS and OUT2 (the interrupt line)
constexpr uint8_t LsrFraming = 0x08;
constexpr uint8_t LsrBreak = 0x10;
constexpr uint8_t MsrCts = 0x10;
constexpr uint8_t MsrDsr = 0x20;
constexpr uint8_t MsrDcd = 0x80;

// IIR values the service routine handles; any other value ends a port's service.
constexpr uint8_t IirLineStatus = 6;
constexpr uint8_t IirReceived = 4;
constexpr uint8_t IirTxEmpty = 2;
constexpr uint8_t IirModemStatus = 0;

// Driver statuses written into LineStatus.
constexpr uint8_t StatusRxOverflow = 0x02;
constexpr uint8_t StatusTxTimeout = 0x80;

// The 8259: command port (end of interrupt) and mask register.
constexpr uint16_t PicCommand = 0x20;
constexpr uint8_t PicEndOfInterrupt = 0x20;
constexpr uint16_t PicMask = 0x21;

inline uint8_t UartRead(const SerialPort& p, uint16_t offset) {
  return platform::PortIn(static_cast<uint16_t>(p.Base + offset));
}

inline void UartWrite(const SerialPort& p, uint16_t offset, uint8_t value) {
  platform::PortOut(static_cast<uint16_t>(p.Base + offset), value);
}

// Rings of `size` bytes hold at most size - 1: empty when head = tail, full
// when the index after head is tail.
inline uint16_t RingNext(uint16_t index, uint16_t size) {
  return static_cast<uint16_t>(index + 1 == size ? 0 : index + 1);
}

inline uint16_t RingCount(uint16_t head, uint16_t tail, uint16_t size) {
  return static_cast<uint16_t>(head >= tail ? head - tail : size - tail + head);
}
