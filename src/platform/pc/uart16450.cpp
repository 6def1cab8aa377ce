// The 16450 UART model; see uart16450.h for the register facts it keeps.
#include "platform/pc/uart16450.h"

namespace platform::pc {

namespace {

bool Dlab(const Uart16450& uart) { return (uart.lcr & kLcrDlab) != 0; }

}  // namespace

void UartReset(Uart16450& uart) {
  // The lines are saved first because the next assignment overwrites the whole record; the mask
  // leaves the deltas behind.
  const uint8_t lines = uart.msr & kMsrLines;
  uart = Uart16450{};
  uart.msr = lines;
}

uint8_t UartCpuRead(Uart16450& uart, int offset) {
  switch (offset) {
    case kRbr:
      if (Dlab(uart)) return uart.dll;
      // Only a real RBR read clears DR. Under DLAB the case has already returned, so a received
      // byte keeps waiting.
      uart.lsr &= static_cast<uint8_t>(~kLsrDr);
      return uart.rbr;
    case kIer:
      return Dlab(uart) ? uart.dlm : uart.ier;
    case kIir: {
      const uint8_t iir = UartIdentification(uart);
      // Only the source actually shown is cleared. If line status or received data hides the
      // transmitter source, thrInterrupt stays set and a later read still reports it.
      if (iir == kIirTxEmpty) uart.thrInterrupt = false;
      return iir;
    }
    case kLcr:
      return uart.lcr;
    case kMcr:
      return uart.mcr;
    case kLsr: {
      const uint8_t lsr = uart.lsr;
      // Only the error bits clear on reading; DR, THRE and TEMT follow the data and stay.
      uart.lsr &= static_cast<uint8_t>(~kLsrErrors);
      return lsr;
    }
    case kMsr: {
      const uint8_t msr = uart.msr;
      uart.msr &= kMsrLines;
      return msr;
    }
    case kScr:
      return uart.scr;
    default:
      return 0xFF;
  }
}

void UartCpuWrite(Uart16450& uart, int offset, uint8_t value) {
  switch (offset) {
    case kThr:
      if (Dlab(uart)) {
        uart.dll = value;
        return;
      }
      uart.thr = value;  // a byte still waiting there is lost, as on the chip
      uart.lsr &= static_cast<uint8_t>(~(kLsrThre | kLsrTemt));
      uart.thrInterrupt = false;
      return;
    case kIer: {
      if (Dlab(uart)) {
        uart.dlm = value;
        return;
      }
      const uint8_t before = uart.ier;
      uart.ier = value & kIerAll;
      // Only the 0 to 1 edge counts: writing 02h over 02h raises nothing, while 00h and then 02h
      // raises the interrupt again if THR is empty.
      const bool raised = !(before & kIerTxEmpty) && (uart.ier & kIerTxEmpty);
      if (raised && (uart.lsr & kLsrThre)) uart.thrInterrupt = true;
      return;
    }
    case kLcr:
      uart.lcr = value;
      return;
    case kMcr:
      uart.mcr = value & 0x1F;
      return;
    case kScr:
      uart.scr = value;
      return;
    default:
      return;  // FCR (no FIFOs here), LSR and MSR take no writes
  }
}

void UartReceive(Uart16450& uart, uint8_t byte) {
  // DR must be tested before it is set below, or each byte would look like an overrun.
  if (uart.lsr & kLsrDr) uart.lsr |= kLsrOe;
  uart.rbr = byte;
  uart.lsr |= kLsrDr;
}

void UartReceiveBreak(Uart16450& uart) {
  // Going through UartReceive first means a break also sets DR, and OE if the last byte was not
  // read.
  UartReceive(uart, 0);
  uart.lsr |= kLsrBi | kLsrFe;
}

// Call this only while UartTransmitWaiting is true; it does not check, and would otherwise give
// the old THR byte again.
uint8_t UartStartShift(Uart16450& uart) {
  uart.tsr = uart.thr;
  uart.shifting = true;
  uart.lsr |= kLsrThre;
  // Set whatever IER holds, since UartIdentification applies the enable bit when it looks.
  uart.thrInterrupt = true;
  return uart.tsr;
}

void UartEndShift(Uart16450& uart) {
  uart.shifting = false;
  // If the CPU refilled THR during the shift, THRE is clear and TEMT must wait until that byte has
  // gone out too.
  if (uart.lsr & kLsrThre) uart.lsr |= kLsrTemt;
}

void UartSetModemInputs(Uart16450& uart, uint8_t lines) {
  lines &= kMsrLines;
  const uint8_t changed = (uart.msr ^ lines) & kMsrLines;
  uint8_t deltas = 0;
  if (changed & kMsrCts) deltas |= 0x01;
  if (changed & kMsrDsr) deltas |= 0x02;
  if ((changed & kMsrRi) && !(lines & kMsrRi)) deltas |= 0x04;  // trailing edge only
  if (changed & kMsrDcd) deltas |= 0x08;
  // Earlier deltas are kept, so a line that changes and changes back before MSR is read still
  // shows its delta.
  uart.msr = static_cast<uint8_t>(lines | (uart.msr & kMsrDeltas) | deltas);
}

void UartInitModemInputs(Uart16450& uart, uint8_t lines) {
  uart.msr = static_cast<uint8_t>((lines & kMsrLines) | (uart.msr & kMsrDeltas));
}

uint32_t UartDivisor(const Uart16450& uart) {
  const uint32_t divisor = static_cast<uint32_t>(uart.dlm) << 8 | uart.dll;
  return divisor == 0 ? 65536 : divisor;
}

uint32_t UartCharacterMicros(const Uart16450& uart) {
  const uint32_t dataBits = 5 + (uart.lcr & 0x03);
  const uint32_t parityBits = (uart.lcr & 0x08) ? 1 : 0;
  // In half bits, so that 1.5 stop bits (5 data bits, LCR bit 2) count.
  uint32_t stopHalves = 2;
  if (uart.lcr & 0x04) stopHalves = dataBits == 5 ? 3 : 4;
  const uint64_t halves = 2 * (1 + dataBits + parityBits) + stopHalves;
  // For 8N1 at divisor 12, halves is 2 * 9 + 2 = 20, and 20 * 12 * 1000000 / 230400 gives 1041.
  // The product needs 64 bits: 24 halves at divisor 65536 come to about 1.6e12.
  const uint64_t micros = halves * UartDivisor(uart) * 1'000'000 / (2 * uint64_t{kUartClock});
  return static_cast<uint32_t>(micros == 0 ? 1 : micros);
}

}  // namespace platform::pc
