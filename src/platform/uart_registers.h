// The PC's serial hardware as a driver programs it and the simulated PC
// answers it: the COM ports' base addresses, the registers of an
// 8250-family UART (the 16450: an 8250 with a scratch register, no FIFOs)
// by offset from the base address, their bits, and the ports of the 8259
// interrupt controller.
#pragma once

#include <cstdint>

namespace platform {

// The I/O base addresses of the UARTs of COM1 to COM4, as a PC's BIOS
// assigns them.
constexpr uint16_t kCom1Base = 0x3F8, kCom2Base = 0x2F8, kCom3Base = 0x3E8, kCom4Base = 0x2E8;

// Register offsets. Offsets 0 and 1 are the divisor latch's low and high
// bytes while LCR's DLAB bit is set.
constexpr uint16_t kRbr = 0;  // receiver buffer (read)
constexpr uint16_t kThr = 0;  // transmitter holding register (write)
constexpr uint16_t kDll = 0;  // divisor latch, low byte (DLAB)
constexpr uint16_t kIer = 1;  // interrupt enable
constexpr uint16_t kDlm = 1;  // divisor latch, high byte (DLAB)
constexpr uint16_t kIir = 2;  // interrupt identification (read; a 16550's FCR on write)
constexpr uint16_t kLcr = 3;  // line control
constexpr uint16_t kMcr = 4;  // modem control
constexpr uint16_t kLsr = 5;  // line status
constexpr uint16_t kMsr = 6;  // modem status
constexpr uint16_t kScr = 7;  // scratch

// IER: the four interrupt sources.
constexpr uint8_t kIerReceived = 0x01, kIerTxEmpty = 0x02, kIerLineStatus = 0x04, kIerModemStatus = 0x08;
constexpr uint8_t kIerAll = kIerReceived | kIerTxEmpty | kIerLineStatus | kIerModemStatus;

// IIR: the pending source of highest priority, or none.
constexpr uint8_t kIirNone = 0x01, kIirLineStatus = 0x06, kIirReceived = 0x04, kIirTxEmpty = 0x02,
                  kIirModemStatus = 0x00;

constexpr uint8_t kLcrDlab = 0x80;  // divisor latch access
constexpr uint8_t kMcrDtr = 0x01, kMcrRts = 0x02, kMcrOut2 = 0x08;  // OUT2 gates the interrupt line

// LSR: data ready, overrun, parity, framing, break, THR empty, transmitter
// (THR and shift register) empty.
constexpr uint8_t kLsrDr = 0x01, kLsrOe = 0x02, kLsrPe = 0x04, kLsrFe = 0x08, kLsrBi = 0x10,
                  kLsrThre = 0x20, kLsrTemt = 0x40;
constexpr uint8_t kLsrErrors = kLsrOe | kLsrPe | kLsrFe | kLsrBi;

// MSR: the modem inputs in bits 4 to 7, a delta bit for each in bits 0 to 3.
constexpr uint8_t kMsrCts = 0x10, kMsrDsr = 0x20, kMsrRi = 0x40, kMsrDcd = 0x80;
constexpr uint8_t kMsrLines = 0xF0;
constexpr uint8_t kMsrDeltas = 0x0F;

// The master 8259: OCW2 and OCW3 go to the command port, the mask register
// is at the other; IRQ n comes in at vector kPicFirstVector + n.
constexpr uint16_t kPicCommandPort = 0x20;
constexpr uint16_t kPicMaskPort = 0x21;
constexpr uint8_t kPicEndOfInterrupt = 0x20;  // non-specific: ends the highest IRQ in service
constexpr uint8_t kPicFirstVector = 0x08;

}  // namespace platform
