// The port and group tables, the driver's start-up and its exit step.
#include "serial/serial_port.h"

#include "platform/program_exit.h"
#include "serial/port_open.h"

SerialPort PortTable[PortCount + 1];
IrqGroup IrqGroupTable[GroupCount + 1];
uint8_t PortOpenError = 0;

namespace {

struct ComAddress {
  uint16_t base;
  uint8_t irq;
  uint8_t vector;
};

constexpr ComAddress ComTable[PortCount + 1] = {
    {0, 0, 0},
    {0x3F8, 4, 0x0C},
    {0x2F8, 3, 0x0B},
    {0x3E8, 4, 0x0C},
    {0x2E8, 3, 0x0B},
};

// Runs when the program ends by any path; the platform then goes on to the
// step installed before this one.
void CloseEveryPort() {
  for (uint16_t port = 1; port <= PortCount; ++port) {
    if (PortTable[port].IsOpen) ClosePort(port);
  }
}

}  // namespace

void InitSerial() {
  for (int port = 1; port <= PortCount; ++port) {
    SerialPort& p = PortTable[port];
    p = SerialPort{};
    p.Irq = ComTable[port].irq;
    p.Vector = ComTable[port].vector;
    p.Base = ComTable[port].base;
  }
  for (int group = 1; group <= GroupCount; ++group) IrqGroupTable[group] = IrqGroup{};
  PortOpenError = 0;
  platform::AddExitStep(CloseEveryPort);
}
