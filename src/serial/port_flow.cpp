// Flow control in both directions: stopping and letting go the remote, the
// line holds from the modem status, restarting the transmitter.
#include "serial/port_flow.h"

#include "platform/pc.h"
#include "serial/modem_lines.h"
#include "serial/ring_index.h"
#include "serial/serial_port.h"
#include "serial/uart_access.h"

namespace {

// XON or XOFF: straight out when the transmitter is idle, otherwise left
// for the next transmit interrupt, which sends it ahead of the ring.
void SendFlowControl(SerialPort& p, uint8_t control) {
  bool previous = platform::HoldInterrupts();
  if (p.TxIdle) {
    WriteUartRegister(p, platform::kThr, control);
    p.TxIdle = false;
  } else {
    p.PendingControl = control;
  }
  platform::RestoreInterrupts(previous);
}

}  // namespace

void PortPauseRx(uint16_t port) {
  SerialPort& p = PortTable[port];
  if (!p.RxOpen) return;
  if (p.SendXonXoff) SendFlowControl(p, kXoff);
  if (p.DtrFlow) PortSetDtr(port, false);
  if (p.RtsFlow) PortSetRts(port, false);
  p.RxOpen = false;
}

void PortResumeRx(uint16_t port) {
  SerialPort& p = PortTable[port];
  if (p.RxOpen) return;
  if (p.SendXonXoff) SendFlowControl(p, kXon);
  if (p.DtrFlow) PortSetDtr(port, true);
  if (p.RtsFlow) PortSetRts(port, true);
  p.RxOpen = true;
}

void PortUpdateLineHolds(uint16_t port) {
  SerialPort& p = PortTable[port];
  p.CtsHold = p.CtsFlow && (p.ModemStatus & platform::kMsrCts) == 0;
  p.DsrHold = p.DsrFlow && (p.ModemStatus & platform::kMsrDsr) == 0;
  p.DcdHold = p.DcdFlow && (p.ModemStatus & platform::kMsrDcd) == 0;
}

void PortStartTx(uint16_t port) {
  SerialPort& p = PortTable[port];
  p.TxEnabled = true;
  bool previous = platform::HoldInterrupts();
  if (p.TxHead != p.TxTail && p.TxIdle) {
    WriteUartRegister(p, platform::kThr, p.TxBuffer[p.TxTail]);
    p.TxTail = RingNext(p.TxTail, p.TxSize);
    p.TxIdle = false;
  }
  platform::RestoreInterrupts(previous);
}
