// The modem lines of an open port: one MCR bit changed at a time, the
// carrier read from MSR.
#include "serial/modem_lines.h"

#include "platform/pc.h"
#include "serial/serial_port.h"
#include "serial/uart_access.h"

namespace {

// Read, change, write back, with interrupts held off so that a flow-control
// change the service routine makes in between is not written over.
void SetModemControlBit(uint16_t port, uint8_t bit, bool on) {
  const SerialPort& p = PortTable[port];
  bool previous = platform::HoldInterrupts();
  uint8_t mcr = ReadUartRegister(p, platform::kMcr);
  mcr = on ? static_cast<uint8_t>(mcr | bit) : static_cast<uint8_t>(mcr & ~bit);
  WriteUartRegister(p, platform::kMcr, mcr);
  platform::RestoreInterrupts(previous);
}

}  // namespace

void PortSetDtr(uint16_t port, bool on) { SetModemControlBit(port, platform::kMcrDtr, on); }

void PortSetRts(uint16_t port, bool on) { SetModemControlBit(port, platform::kMcrRts, on); }

bool PortCarrier(uint16_t port) {
  return (ReadUartRegister(PortTable[port], platform::kMsr) & platform::kMsrDcd) != 0;
}
