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

uint64_t StreamQuietUntil(const Com& com, const StreamLine& stream) {
  const StreamIn& in = stream.in;
  if (!stream.out.batching) return kBusyNow;  // paced by the clock
  if (UartTransmitWaiting(com.uart) || com.uart.shifting) return kBusyNow;
  if (!stream.open || !StreamReceiving(com, stream)) return kQuietUntilTouched;
  if (in.reported) return kBusyNow;  // the host has news of the descriptor for the next turn
  if (stream.telnet && stream.telnetFilter.answerLength > 0) return kBusyNow;
  const bool wants = StreamWantsByte(com, stream);
  const bool heldBack = wants && in.heldBackUntilUs != 0;  // by the pace, until then
  if (!in.aheadControl.empty()) return heldBack ? in.heldBackUntilUs : kBusyNow;
  if (UartReceiverFull(com.uart)) return kQuietUntilTouched;  // until the program reads RBR
  if (!wants) return kBusyNow;  // held for flow control: read ahead by the clock
  if (heldBack) return in.heldBackUntilUs;
  if (!in.ahead.empty()) return kBusyNow;
  // While a batch gathers the far end is read only when the idle wait
  // sees it ready (or before the batch goes out, which needs a byte sent).
  if (stream.out.length > 0 && !in.readyHint && !in.lookedBeforeBatch) return kQuietUntilTouched;
  return kBusyNow;
}

}  // namespace platform::pc
