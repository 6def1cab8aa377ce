// The driver's start-up: the port and group tables set from the COM table,
// and the exit step that closes every port still open.
#include "serial/serial_start.h"

#include "platform/program_exit.h"
#include "platform/uart_registers.h"
#include "serial/port_open.h"
#include "serial/serial_port.h"

namespace {

struct ComAddress {
  uint16_t base;
  uint8_t irq;
  uint8_t vector;
};

constexpr ComAddress kComTable[kPortCount + 1] = {
    {0, 0, 0},
    {platform::kCom1Base, 4, 0x0C},
    {platform::kCom2Base, 3, 0x0B},
    {platform::kCom3Base, 4, 0x0C},
    {platform::kCom4Base, 3, 0x0B},
};

// Runs when the program ends by any path; the platform then goes on to the
// step installed before this one.
void CloseEveryPort() {
  for (uint16_t port = 1; port <= kPortCount; ++port) {
    if (PortTable[port].IsOpen) ClosePort(port);
  }
}

}  // namespace

void InitSerial() {
  for (int port = 1; port <= kPortCount; ++port) {
    SerialPort& p = PortTable[port];
    p = SerialPort{};
    p.Irq = kComTable[port].irq;
    p.Vector = kComTable[port].vector;
    p.Base = kComTable[port].base;
  }
  for (int group = 1; group <= kGroupCount; ++group) IrqGroupTable[group] = IrqGroup{};
  PortOpenError = kPortOpened;
  platform::AddExitStep(CloseEveryPort);
}
