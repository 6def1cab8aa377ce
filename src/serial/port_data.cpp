// The foreground's data path: a byte to THR or into the transmit ring,
// bytes out of the receive ring, the counts and the flush.
#include "serial/port_data.h"

#include "platform/clock.h"
#include "platform/pc.h"
#include "platform/wait.h"
#include "serial/port_flow.h"
#include "serial/ring_index.h"
#include "serial/serial_port.h"
#include "serial/uart_access.h"

namespace {

// Waits while the transmit ring is full (the index after TxHead is
// TxTail), at most TxTimeoutMs. Sleeps in the idle wait, which wakes when
// the line changes. False when the ring is still full. A ring with room
// reads no clock.
bool WaitForRoom(const SerialPort& p, uint16_t next) {
  if (next != p.TxTail) return true;
  uint64_t start = platform::MonotonicMs();
  while (next == p.TxTail) {
    uint64_t waited = platform::MonotonicMs() - start;
    if (waited >= TxTimeoutMs) return false;
    platform::IdleWait(static_cast<uint32_t>(TxTimeoutMs - waited));
  }
  return true;
}

}  // namespace

bool PortWrite(uint16_t port, uint8_t byte) {
  SerialPort& p = PortTable[port];
  uint16_t next = RingNext(p.TxHead, p.TxSize);
  if (!WaitForRoom(p, next)) {
    p.LineStatus = kStatusTxTimeout;
    if (p.ErrorHandler != nullptr) p.ErrorHandler(port);
    return false;
  }
  bool previous = platform::HoldInterrupts();
  if (p.TxEnabled && p.TxIdle) {
    WriteUartRegister(p, platform::kThr, byte);
    p.TxIdle = false;
  } else {
    p.TxBuffer[p.TxHead] = byte;
    p.TxHead = next;
  }
  platform::RestoreInterrupts(previous);
  return true;
}

bool PortRead(uint16_t port, uint8_t& byte) {
  SerialPort& p = PortTable[port];
  bool taken = false;
  if (p.RxHead != p.RxTail) {
    byte = p.RxBuffer[p.RxTail];
    bool previous = platform::HoldInterrupts();
    p.RxTail = RingNext(p.RxTail, p.RxSize);
    platform::RestoreInterrupts(previous);
    taken = true;
  }
  if (!p.RxOpen && (p.SendXonXoff || p.RtsFlow || p.DtrFlow)) {
    bool previous = platform::HoldInterrupts();
    uint16_t count = RingCount(p.RxHead, p.RxTail, p.RxSize);
    platform::RestoreInterrupts(previous);
    if (count < p.RxSize / 2) PortResumeRx(port);
  }
  return taken;
}

bool PortRxReady(uint16_t port) {
  const SerialPort& p = PortTable[port];
  return p.RxHead != p.RxTail;
}

uint16_t PortTxCount(uint16_t port) {
  const SerialPort& p = PortTable[port];
  bool previous = platform::HoldInterrupts();
  uint16_t count = RingCount(p.TxHead, p.TxTail, p.TxSize);
  platform::RestoreInterrupts(previous);
  return count;
}

void PortFlushRx(uint16_t port) {
  SerialPort& p = PortTable[port];
  bool previous = platform::HoldInterrupts();
  p.RxHead = 0;
  p.RxTail = 0;
  platform::RestoreInterrupts(previous);
  PortResumeRx(port);
}
