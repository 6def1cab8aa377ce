// Opening a port (the checks, the rings, the UART's divisor and frame, the
// interrupt group) and closing it (draining the transmit ring, leaving the
// group, freeing the rings).
#include "serial/port_open.h"

#include "platform/clock.h"
#include "platform/heap.h"
#include "platform/pc.h"
#include "platform/wait.h"
#include "serial/port_flow.h"
#include "serial/port_service.h"
#include "serial/serial_port.h"
#include "serial/uart_access.h"

namespace {

bool IsParity(char parity) {
  return parity == 'N' || parity == 'O' || parity == 'E' || parity == '1' || parity == '0';
}

uint8_t ParityBits(char parity) {
  switch (parity) {
    case 'O': return 0x08;
    case 'E': return 0x18;
    case '1': return 0x28;  // mark
    case '0': return 0x38;  // space
    default: return 0x00;
  }
}

bool IsRingSize(uint16_t size) { return size >= 2 && size <= 32767; }

// The argument checks in their order; kPortOpened when all pass.
uint8_t CheckArguments(const SerialPort& p, int32_t speed, uint16_t dataBits, uint16_t stopBits,
                       char parity) {
  if (speed < 50 || speed > static_cast<int32_t>(UartClock)) return kPortSpeedInvalid;
  if (dataBits < 5 || dataBits > 8) return kPortDataBitsInvalid;
  if (stopBits != 1 && stopBits != 2) return kPortStopBitsInvalid;
  if (!IsParity(parity)) return kPortParityInvalid;
  if (!IsRingSize(p.RxSize) || !IsRingSize(p.TxSize)) return kPortRingSizeInvalid;
  return kPortOpened;
}

// Probes that both rings fit: the receive ring is taken while the transmit
// ring is measured against what is left, then given back. Both halves run
// and either may give kPortHeapTooSmall.
uint8_t CheckMemory(SerialPort& p) {
  uint8_t code = kPortOpened;
  p.RxOwned = false;
  p.TxOwned = false;
  if (p.RxBuffer == nullptr) {
    if (platform::LargestFreeBlock() < p.RxSize) {
      code = kPortHeapTooSmall;
    } else {
      p.RxBuffer = static_cast<uint8_t*>(platform::HeapAllocate(p.RxSize));
      p.RxOwned = true;
    }
  }
  if (p.TxBuffer == nullptr) {
    if (platform::LargestFreeBlock() < p.TxSize) {
      code = kPortHeapTooSmall;
    } else {
      p.TxOwned = true;
    }
  }
  if (p.RxOwned) {
    platform::HeapFree(p.RxBuffer, p.RxSize);
    p.RxBuffer = nullptr;
  }
  return code;
}

void FreeOwnedRings(SerialPort& p) {
  if (p.RxOwned && p.RxBuffer != nullptr) {
    platform::HeapFree(p.RxBuffer, p.RxSize);
    p.RxBuffer = nullptr;
  }
  if (p.TxOwned && p.TxBuffer != nullptr) {
    platform::HeapFree(p.TxBuffer, p.TxSize);
    p.TxBuffer = nullptr;
  }
}

// Gives false only if the heap could not give what CheckMemory found free.
bool AllocateRings(SerialPort& p) {
  if (p.RxBuffer == nullptr) p.RxBuffer = static_cast<uint8_t*>(platform::HeapAllocate(p.RxSize));
  p.RxHead = 0;
  p.RxTail = 0;
  if (p.TxBuffer == nullptr) p.TxBuffer = static_cast<uint8_t*>(platform::HeapAllocate(p.TxSize));
  p.TxHead = 0;
  p.TxTail = 0;
  return p.RxBuffer != nullptr && p.TxBuffer != nullptr;
}

void SetLine(const SerialPort& p, int32_t speed, uint16_t dataBits, uint16_t stopBits,
             char parity) {
  uint16_t divisor = static_cast<uint16_t>(UartClock / static_cast<uint32_t>(speed));
  WriteUartRegister(p, platform::kLcr, platform::kLcrDlab);
  WriteUartRegister(p, platform::kDlm, static_cast<uint8_t>(divisor >> 8));
  WriteUartRegister(p, platform::kDll, static_cast<uint8_t>(divisor & 0xFF));
  uint8_t lcr = static_cast<uint8_t>(dataBits - 5);
  if (stopBits == 2) lcr |= 0x04;
  lcr |= ParityBits(parity);
  WriteUartRegister(p, platform::kLcr, lcr);  // also clears DLAB
}

// Joins the group already serving the port's vector, or takes the first
// free group and hooks the vector and unmasks the IRQ. Called with
// interrupts held off. False when no group is free.
bool JoinGroup(uint16_t port, SerialPort& p) {
  uint8_t freeGroup = 0;
  for (uint8_t k = 1; k <= kGroupCount; ++k) {
    IrqGroup& g = IrqGroupTable[k];
    if (g.Count > 0 && g.Vector == p.Vector) {
      g.Count++;
      g.Ports[g.Count] = port;
      p.Group = k;
      return true;
    }
    if (g.Count == 0 && freeGroup == 0) freeGroup = k;
  }
  if (freeGroup == 0) return false;
  IrqGroup& g = IrqGroupTable[freeGroup];
  p.Group = freeGroup;
  g.Count = 1;
  g.Ports[1] = port;
  g.Vector = p.Vector;
  g.SavedVector = platform::GetVector(p.Vector);
  platform::SetVector(p.Vector, GroupEntryStub(freeGroup));
  uint8_t mask = platform::PortIn(platform::kPicMaskPort);
  platform::PortOut(platform::kPicMaskPort, static_cast<uint8_t>(mask & ~(1u << p.Irq)));
  return true;
}

// The last port to leave a group masks its IRQ and restores the vector.
void LeaveGroup(uint16_t port, const SerialPort& p) {
  bool previous = platform::HoldInterrupts();
  IrqGroup& g = IrqGroupTable[p.Group];
  for (uint8_t i = 1; i <= g.Count; ++i) {
    if (g.Ports[i] != port) continue;
    g.Ports[i] = g.Ports[g.Count];
    g.Count--;
    if (g.Count == 0) {
      uint8_t mask = platform::PortIn(platform::kPicMaskPort);
      platform::PortOut(platform::kPicMaskPort, static_cast<uint8_t>(mask | (1u << p.Irq)));
      platform::SetVector(g.Vector, g.SavedVector);
    }
    break;
  }
  platform::RestoreInterrupts(previous);
}

// Waits while the transmit ring holds bytes, until TxTimeoutMs pass
// without TxTail moving. Sleeps in the idle wait, which wakes when the line
// changes. False on the timeout.
bool DrainTransmitRing(const SerialPort& p) {
  uint16_t lastTail = p.TxTail;
  uint64_t lastProgress = platform::MonotonicMs();
  while (p.TxHead != p.TxTail) {
    uint64_t now = platform::MonotonicMs();
    if (p.TxTail != lastTail) {
      lastTail = p.TxTail;
      lastProgress = now;
    } else if (now - lastProgress >= TxTimeoutMs) {
      return false;
    }
    platform::IdleWait(static_cast<uint32_t>(TxTimeoutMs - (now - lastProgress)));
  }
  return true;
}

void Close(uint16_t port, bool dropModemLines) {
  SerialPort& p = PortTable[port];
  if (!p.IsOpen) return;
  if (!DrainTransmitRing(p)) {
    p.LineStatus = kStatusTxTimeout;
    if (p.ErrorHandler != nullptr) p.ErrorHandler(port);
  }
  WriteUartRegister(p, platform::kIer, 0);
  if (dropModemLines) WriteUartRegister(p, platform::kMcr, 0);
  LeaveGroup(port, p);
  FreeOwnedRings(p);
  p.IsOpen = false;
}

}  // namespace

bool OpenPort(uint16_t port, int32_t speed, uint16_t dataBits, uint16_t stopBits, char parity) {
  if (port < 1 || port > kPortCount) {
    PortOpenError = kPortNumberInvalid;
    return false;
  }
  SerialPort& p = PortTable[port];
  if (p.IsOpen) {
    ClosePort(port);
  } else {
    WriteUartRegister(p, platform::kIer, 0);
    WriteUartRegister(p, platform::kMcr, 0);
  }

  PortOpenError = kPortOpened;
  if (parity >= 'a' && parity <= 'z') parity = static_cast<char>(parity - 'a' + 'A');
  uint8_t code = CheckArguments(p, speed, dataBits, stopBits, parity);
  if (code == kPortOpened) code = CheckMemory(p);
  if (code == kPortOpened && (ReadUartRegister(p, platform::kIir) & kIirNotFamily) != 0) {
    code = kPortNoUart;
  }
  if (code == kPortOpened && !AllocateRings(p)) {
    FreeOwnedRings(p);
    code = kPortHeapTooSmall;
  }
  if (code != kPortOpened) {
    PortOpenError = code;
    return false;
  }

  SetLine(p, speed, dataBits, stopBits, parity);
  p.LineStatus = ReadUartRegister(p, platform::kLsr);
  p.ModemStatus = ReadUartRegister(p, platform::kMsr);
  (void)ReadUartRegister(p, platform::kRbr);
  p.XoffReceived = false;
  p.TxIdle = true;
  p.RxOpen = true;
  p.PendingControl = 0;  // a control byte left from an earlier open is not sent to this call

  // Interrupts stay off from joining the group until the UART's own
  // interrupts are on, so the routine never sees the port half set up.
  bool previous = platform::HoldInterrupts();
  if (!JoinGroup(port, p)) {
    platform::RestoreInterrupts(previous);
    FreeOwnedRings(p);
    PortOpenError = kPortNoFreeGroup;
    return false;
  }
  p.IsOpen = true;
  WriteUartRegister(p, platform::kMcr, kMcrOpen);
  WriteUartRegister(p, platform::kIer, platform::kIerAll);
  platform::RestoreInterrupts(previous);

  PortUpdateLineHolds(port);
  // An XOFF that came in since the interrupts went on stays in force.
  p.TxEnabled = !(p.CtsHold || p.DsrHold || p.DcdHold || p.XoffReceived);
  return true;
}

void ClosePort(uint16_t port) { Close(port, true); }

void ClosePortKeepDtr(uint16_t port) { Close(port, false); }
