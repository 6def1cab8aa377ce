// The PC's I/O ports, vector table and interrupt flag (pc.h), over the
// simulated PC of pc/: the 8259 at 20h and 21h, a 16450 at each COM
// address, and a service point after every call (before it, for
// HoldInterrupts, so an interrupt can still come in just ahead of the cli).
#include "platform/pc.h"

#include "platform/internal.h"
#include "platform/pc/delivery.h"
#include "platform/pc/machine.h"

namespace platform {

namespace pc {

namespace {

constexpr uint16_t kComBases[4] = {0x3F8, 0x2F8, 0x3E8, 0x2E8};
constexpr uint8_t kComIrqs[4] = {4, 3, 4, 3};

Machine MakeMachine() {
  Machine machine;
  for (int i = 0; i < 4; ++i) {
    machine.coms[i].number = i + 1;
    machine.coms[i].base = kComBases[i];
    machine.coms[i].irq = kComIrqs[i];
  }
  return machine;
}

// The first access to a UART's registers opens its line.
void OpenLineOnce(Com& com) {
  if (com.line.opened) return;
  Machine& machine = ThePc();
  machine.pumping = true;  // nothing the opening calls may start a service
  OpenLine(com);
  machine.pumping = false;
}

bool IsPicPort(uint16_t port) { return port == kPicCommandPort || port == kPicMaskPort; }

// Whether a CPU access can give a service point work, which it then does
// in full: every write but one to the 8259's command port (an end of
// interrupt makes no request and moves no byte), a read of RBR (it frees
// the receiver for the next byte), and the first access to a UART (it
// opens the line). The other reads only lower interrupt sources; an MSR
// read that finds a device's modem lines moved is on a line that never
// lets the service point rest.
bool WriteGivesWork(uint16_t port) { return port != kPicCommandPort; }
bool ReadGivesWork(const Com& com, uint16_t port) { return port == com.base || !com.line.opened; }

}  // namespace

Machine ThePcState = MakeMachine();

Com* ComAtPort(uint16_t port) {
  for (Com& com : ThePcState.coms) {
    if (port >= com.base && port < com.base + 8) return &com;
  }
  return nullptr;
}

Com* ComNumber(int number) {
  if (number < 1 || number > 4) return nullptr;
  return &ThePcState.coms[number - 1];
}

}  // namespace pc

uint8_t PortIn(uint16_t port) {
  pc::EnsureServiceHook();
  uint8_t value = 0xFF;
  if (pc::IsPicPort(port)) {
    pc::UpdateInterruptLines();
    value = pc::PicRead(pc::ThePc().pic, port);
  } else if (pc::Com* com = pc::ComAtPort(port)) {
    if (pc::ReadGivesWork(*com, port)) pc::Unsettle(pc::ThePc());
    pc::OpenLineOnce(*com);
    if (pc::LineAnswers(*com)) {
      const int offset = port - com->base;
      if (offset == kMsr) pc::RefreshModemInputs(*com);
      value = pc::UartCpuRead(com->uart, offset);
    }
  }
  pc::ServiceAtCall();
  return value;
}

void PortOut(uint16_t port, uint8_t value) {
  pc::EnsureServiceHook();
  if (pc::WriteGivesWork(port)) pc::Unsettle(pc::ThePc());
  if (pc::IsPicPort(port)) {
    pc::PicWrite(pc::ThePc().pic, port, value);
  } else if (pc::Com* com = pc::ComAtPort(port)) {
    pc::OpenLineOnce(*com);
    if (pc::LineAnswers(*com)) {
      const int offset = port - com->base;
      const uint8_t mcrBefore = com->uart.mcr;
      pc::UartCpuWrite(com->uart, offset, value);
      if (offset == kMcr) pc::ModemControlWritten(*com, mcrBefore);
      if (offset == kLcr && !(value & kLcrDlab)) pc::LineControlWritten(*com);
    }
  }
  pc::ServiceAtCall();
}

InterruptHandler GetVector(uint8_t number) {
  pc::EnsureServiceHook();
  const InterruptHandler handler = pc::ThePc().vectors[number];
  pc::ServiceAtCall();
  return handler;
}

void SetVector(uint8_t number, InterruptHandler handler) {
  pc::EnsureServiceHook();
  pc::ThePc().vectors[number] = handler;
  pc::Unsettle(pc::ThePc());
  pc::ServiceAtCall();
}

bool HoldInterrupts() {
  pc::EnsureServiceHook();
  pc::ServiceAtCall();
  pc::Machine& machine = pc::ThePc();
  const bool previous = machine.interruptFlag;
  machine.interruptFlag = false;
  return previous;
}

void RestoreInterrupts(bool previous) {
  pc::EnsureServiceHook();
  pc::ThePc().interruptFlag = previous;
  pc::ServiceAtCall();
}

bool InterruptsAllowed() { return pc::ThePc().interruptFlag; }

bool LineSpeedDiffers(uint16_t base, uint32_t& wanted, uint32_t& running) {
  const pc::Com* com = pc::ComAtPort(base);
  if (com == nullptr || !com->line.programmed) return false;
  const pc::LineSpeed& speed = com->line.speed;
  if (speed.running == speed.wanted) return false;
  wanted = speed.wanted;
  running = speed.running;
  return true;
}

namespace internal {

void FlushPcOutput() {
  for (pc::Com& com : pc::ThePc().coms) pc::FlushLine(com);
}

void ResetPc() {
  pc::Machine& machine = pc::ThePc();
  for (pc::Com& com : machine.coms) pc::CloseLine(com);
  machine = pc::MakeMachine();
  machine.shortcuts.checked = true;  // the test platform checks every shortcut
}

}  // namespace internal

}  // namespace platform
