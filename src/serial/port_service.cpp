// The interrupt service routine and its entry stubs.
#include "serial/port_service.h"

#include "platform/pc.h"
#include "serial/port_flow.h"
#include "serial/ring_index.h"
#include "serial/serial_port.h"
#include "serial/uart_access.h"

namespace {

void ServeLineStatus(uint16_t port, SerialPort& p) {
  p.LineStatus = ReadUartRegister(p, platform::kLsr);
  if ((p.LineStatus & platform::kLsrBi) != 0) {
    // A break also shows up as a framing error, since its stop bit is low. Clearing that bit lets
    // the handler see a break alone.
    p.LineStatus &= static_cast<uint8_t>(~platform::kLsrFe);
    (void)ReadUartRegister(p, platform::kRbr);  // a break's null byte never reaches the ring
  }
  if (p.ErrorHandler != nullptr) p.ErrorHandler(port);
}

void ServeReceived(uint16_t port, SerialPort& p) {
  // Read even if the byte is then dropped: the read is what clears the interrupt, and without it
  // ServePort would loop on the same IIR value.
  uint8_t b = ReadUartRegister(p, platform::kRbr);
  bool control = b == kXon || b == kXoff;
  if (p.PassXonXoff || !control) {
    uint16_t next = RingNext(p.RxHead, p.RxSize);
    // On a full ring the new byte is lost and the stored ones are kept.
    if (next == p.RxTail) {
      p.LineStatus = kStatusRxOverflow;
      if (p.ErrorHandler != nullptr) p.ErrorHandler(port);
    } else {
      p.RxBuffer[p.RxHead] = b;
      p.RxHead = next;
    }
    // A ring of 4000 pauses above 4000 - 1000 = 3000 bytes, so at the 3001st. RxOpen limits this
    // to one pause until reception is reopened.
    bool flowControl = p.SendXonXoff || p.RtsFlow || p.DtrFlow;
    if (flowControl && p.RxOpen &&
        RingCount(p.RxHead, p.RxTail, p.RxSize) > p.RxSize - p.RxSize / 4) {
      PortPauseRx(port);
    }
  }
  if (!p.ObeyXonXoff || !control) return;
  if (b == kXoff) {
    p.TxEnabled = false;
    p.XoffReceived = true;
  } else {
    p.XoffReceived = false;
    // While a line hold remains, the start is left to ServeModemStatus when the line rises.
    if (!p.CtsHold && !p.DsrHold && !p.DcdHold) PortStartTx(port);
  }
}

// Sends at most one byte per interrupt. PendingControl ignores TxEnabled, so an XOFF still goes
// out while the transmitter is held. With nothing to send, TxIdle records that no further
// interrupt will come by itself.
void ServeTxEmpty(SerialPort& p) {
  if (p.PendingControl != 0) {
    WriteUartRegister(p, platform::kThr, p.PendingControl);
    p.PendingControl = 0;
  } else if (p.TxHead != p.TxTail && p.TxEnabled) {
    WriteUartRegister(p, platform::kThr, p.TxBuffer[p.TxTail]);
    p.TxTail = RingNext(p.TxTail, p.TxSize);
  } else {
    p.TxIdle = true;
  }
}

void ServeModemStatus(uint16_t port, SerialPort& p) {
  p.ModemStatus = ReadUartRegister(p, platform::kMsr);
  PortUpdateLineHolds(port);
  if (p.CtsHold || p.DsrHold || p.DcdHold || p.XoffReceived) {
    p.TxEnabled = false;
  } else if (!p.TxEnabled) {
    PortStartTx(port);
  }
  if (p.ModemStatusHandler != nullptr) p.ModemStatusHandler(port);
}

// Serves one port until its IIR shows nothing the routine handles. The
// values are compared whole: a UART with FIFOs on is not served.
void ServePort(uint16_t port) {
  SerialPort& p = PortTable[port];
  for (;;) {
    switch (ReadUartRegister(p, platform::kIir)) {
      case platform::kIirLineStatus: ServeLineStatus(port, p); break;
      case platform::kIirReceived: ServeReceived(port, p); break;
      case platform::kIirTxEmpty: ServeTxEmpty(p); break;
      case platform::kIirModemStatus: ServeModemStatus(port, p); break;
      default: return;
    }
  }
}

// A handler takes no arguments, so each group needs its own function to carry its number.
void GroupEntry1() { PortService(1); }
void GroupEntry2() { PortService(2); }
void GroupEntry3() { PortService(3); }
void GroupEntry4() { PortService(4); }

constexpr platform::InterruptHandler kGroupEntries[kGroupCount + 1] = {
    nullptr, GroupEntry1, GroupEntry2, GroupEntry3, GroupEntry4};

}  // namespace

platform::InterruptHandler GroupEntryStub(uint8_t group) {
  return group >= 1 && group <= kGroupCount ? kGroupEntries[group] : nullptr;
}

void PortService(uint8_t group) {
  platform::RestoreInterrupts(true);
  IrqGroup& g = IrqGroupTable[group];
  g.NextStart++;
  // With two ports the start alternates 2, 1, 2, and it also returns to 1 after Count has shrunk.
  if (g.NextStart > g.Count) g.NextStart = 1;
  uint16_t start = g.NextStart;
  for (uint16_t i = start; i <= g.Count; ++i) ServePort(g.Ports[i]);
  // With Count 0 the start is 1 and neither loop runs.
  for (uint16_t i = 1; i < start && i <= g.Count; ++i) ServePort(g.Ports[i]);
  (void)platform::HoldInterrupts();
  // Interrupts are held first, so the next one on this line cannot nest before the handler
  // returns.
  platform::PortOut(platform::kPicCommandPort, platform::kPicEndOfInterrupt);
}
