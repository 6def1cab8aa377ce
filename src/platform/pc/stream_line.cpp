// The steps a stream line's backend runs: its start, its turn, the flush
// before a wait, its hang-up, and whether a service point would find
// anything to do on it.
#include "platform/pc/stream_line.h"

namespace platform::pc {

uint8_t StreamModemInputs(const StreamLine& stream) {
  if (!stream.open || stream.farEndGone) return 0;
  return kMsrCts | kMsrDsr | kMsrDcd;
}

void StreamStart(Com& com, StreamLine& stream) {
  stream.open = true;
  stream.out.batching = !stream.modemLines;
  stream.in.paced = !stream.modemLines;
  if (!stream.modemLines) UartInitModemInputs(com.uart, StreamModemInputs(stream));
}

bool StreamPump(Com& com, StreamLine& stream) {
  if (stream.open) {
    const bool again = StreamTransmit(com, stream);
    StreamReceive(com, stream);
    return again;
  }
  if (UartTransmitWaiting(com.uart) || com.uart.shifting) {
    // Hung up: what is sent goes nowhere.
    if (!com.uart.shifting) UartStartShift(com.uart);
    UartEndShift(com.uart);
  }
  return false;
}

bool StreamFlush(Com& com, StreamLine& stream) {
  if (!stream.open || !stream.out.batching || stream.out.length == 0) return false;
  StreamWriteOut(com, stream);
  if (com.uart.shifting && StreamDrained(com, stream)) UartEndShift(com.uart);
  return true;
}

void StreamHungUp(Com& com, StreamLine& stream) {
  stream.fd = -1;
  stream.open = false;
  stream.out.length = 0;
  UartSetModemInputs(com.uart, 0);
}

LineQuiet StreamQuietUntil(const Com& com, const StreamLine& stream) {
  constexpr LineQuiet kForGood{};
  const StreamIn& in = stream.in;
  if (!stream.out.batching) return kLineBusy;  // paced by the clock
  if (UartTransmitWaiting(com.uart) || com.uart.shifting) return kLineBusy;
  if (!stream.open || !StreamReceiving(com, stream)) return kForGood;
  if (in.reported) return kLineBusy;  // the host has news of the descriptor for the next turn
  if (stream.telnet && stream.telnetFilter.answerLength > 0) return kLineBusy;
  const bool wants = StreamWantsByte(com, stream);
  const LineQuiet heldBack{wants && in.heldBackUntilUs != 0 ? in.heldBackUntilUs : kBusyNow};  // by the pace
  if (!in.aheadControl.empty()) return heldBack;
  if (UartReceiverFull(com.uart)) return kForGood;  // until the program reads RBR
  if (!wants) return kLineBusy;  // held for flow control: read ahead by the clock
  if (heldBack.untilUs != kBusyNow) return heldBack;
  if (!in.ahead.empty()) return kLineBusy;
  if (in.readyHint || in.lookedBeforeBatch) return kLineBusy;
  // While a batch gathers the far end is read only when the idle wait
  // sees it ready (or before the batch goes out, which needs a byte sent);
  // otherwise the next read is due by the host's clock.
  if (stream.out.length > 0) return kForGood;
  return LineQuiet{kQuietUntilTouched, in.quietUntilUs == 0 ? kBusyNow : in.quietUntilUs};
}

}  // namespace platform::pc
