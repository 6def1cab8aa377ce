// The 16450 UART (an 8250 with a scratch register, no FIFOs): one plain
// record per chip, its reset, its register reads and writes as the CPU
// sees them, and the line side that the simulated PC's backends drive.
//
// The registers are those of platform/uart_registers.h, offsets 0 to 7;
// a write to IIR (a 16550's FCR) is ignored, as are writes to LSR and MSR.
//
// Interrupt sources, highest first, each counted only when its IER bit is
// on: line status (IIR 06h: OE, PE, FE or BI in LSR; cleared by reading
// LSR), received data (04h: DR; cleared by reading RBR), transmitter empty
// (02h: raised when THR moves on to the shift register, and when IER bit 1
// goes from 0 to 1 while THR is empty; cleared by reading IIR while it
// shows 02h, or by writing THR), modem status (00h: a delta bit in MSR;
// cleared by reading MSR). IIR reads 01h when nothing is pending; bits 4
// to 7 always read 0. The chip drives its interrupt line only while MCR's
// OUT2 is on, as on a PC. MCR's LOOP bit is kept but not modelled.
#pragma once

#include <cstdint>

#include "platform/uart_registers.h"

namespace platform::pc {

constexpr uint32_t kUartClock = 115200;  // the divisor latch divides this

struct Uart16450 {
  uint8_t rbr = 0;             // the last byte received
  uint8_t thr = 0;             // the byte waiting to be sent (while LSR THRE is clear)
  uint8_t tsr = 0;             // the byte being shifted out (while shifting)
  bool shifting = false;       // the shift register holds a byte
  bool thrInterrupt = false;   // the transmitter-empty source is pending
  uint8_t ier = 0;
  uint8_t lcr = 0;
  uint8_t mcr = 0;
  uint8_t lsr = kLsrThre | kLsrTemt;
  uint8_t msr = 0;             // lines in bits 4-7, their deltas in bits 0-3
  uint8_t scr = 0;
  uint8_t dll = 0;
  uint8_t dlm = 0;
};

// The state after a hardware reset; the modem inputs stay as the line has
// them, without deltas.
void UartReset(Uart16450& uart);

// The CPU's side: register `offset` (0..7) read or written.
uint8_t UartCpuRead(Uart16450& uart, int offset);
void UartCpuWrite(Uart16450& uart, int offset, uint8_t value);

// IIR as a read would show it, without the read's effect.
inline uint8_t UartIdentification(const Uart16450& uart) {
  if ((uart.ier & kIerLineStatus) && (uart.lsr & kLsrErrors)) return kIirLineStatus;
  if ((uart.ier & kIerReceived) && (uart.lsr & kLsrDr)) return kIirReceived;
  if ((uart.ier & kIerTxEmpty) && uart.thrInterrupt) return kIirTxEmpty;
  if ((uart.ier & kIerModemStatus) && (uart.msr & kMsrDeltas)) return kIirModemStatus;
  return kIirNone;
}
// True while the chip drives its interrupt line (OUT2 on and a source
// pending).
inline bool UartInterruptLine(const Uart16450& uart) {
  return (uart.mcr & kMcrOut2) && UartIdentification(uart) != kIirNone;
}

// The line's side: receiving. A byte that arrives while DR is still set
// overruns (OE) and takes RBR's place. A break arrives as a 00h byte with
// BI and FE.
inline bool UartReceiverFull(const Uart16450& uart) { return (uart.lsr & kLsrDr) != 0; }
void UartReceive(Uart16450& uart, uint8_t byte);
void UartReceiveBreak(Uart16450& uart);

// The line's side: sending. While THR holds a byte and the shift register
// is free, UartStartShift moves it on (THRE rises) and gives it; once the
// line has sent it, UartEndShift frees the shift register (TEMT rises).
inline bool UartTransmitWaiting(const Uart16450& uart) { return (uart.lsr & kLsrThre) == 0; }
uint8_t UartStartShift(Uart16450& uart);
void UartEndShift(Uart16450& uart);

// The modem inputs (kMsrCts | kMsrDsr | kMsrRi | kMsrDcd as the line has
// them). A change sets its delta bit (RI's only on 1 to 0) until MSR is
// read; UartInitModemInputs sets them without deltas.
void UartSetModemInputs(Uart16450& uart, uint8_t lines);
void UartInitModemInputs(Uart16450& uart, uint8_t lines);

// The divisor latch (0 divides by 65536, as the chip does) and the time one
// character takes at it with the frame LCR sets, in microseconds.
uint32_t UartDivisor(const Uart16450& uart);
uint32_t UartCharacterMicros(const Uart16450& uart);

}  // namespace platform::pc
