// The send half of a stream line: THR's byte into the bytes for the far
// end, and those to the host.
//
// On a line that paces itself (a tty with modem lines) THR's byte moves on
// to the shift register once everything before it is out and the kernel
// holds at most one byte; the modem inputs are looked at before each byte
// moves on. On a batching line the shift register empties as soon as the
// batch has room, and a full batch goes out after a read of what the far
// end sent (its XOFF among it). A write that finds no room is tried again
// only once the idle wait sees the descriptor ready, so a far end that
// stopped reading costs no call per pump.
#include <algorithm>

#include "platform/pc/line_io.h"
#include "platform/pc/stream_line.h"

namespace platform::pc {

namespace {

size_t Room(const StreamOut& out) { return out.bytes.size() - out.start - out.length; }

long WriteBytes(Com& com, StreamLine& stream, const uint8_t* bytes, size_t length) {
  ++com.line.hostWrites;
  return stream.host->write(com, bytes, length);
}

// Writes the gathered bytes: a batching line looks at what the far end
// sent first.
void SendGathered(Com& com, StreamLine& stream) {
  if (stream.out.batching && stream.out.length > 0) StreamReadBeforeBatch(com, stream);
  StreamWriteOut(com, stream);
}

bool BatchDue(const StreamOut& out) { return !out.batching || out.length >= kOutBatch; }

}  // namespace

void StreamAppend(StreamOut& out, const uint8_t* bytes, size_t length) {
  if (Room(out) < length && out.start > 0) {
    std::copy_n(out.bytes.begin() + static_cast<long>(out.start), out.length, out.bytes.begin());
    out.start = 0;
  }
  std::copy_n(bytes, length, out.bytes.begin() + static_cast<long>(out.start + out.length));
  out.length += length;
}

void StreamWriteOut(Com& com, StreamLine& stream) {
  StreamOut& out = stream.out;
  if (out.writeFailed) out.length = 0;
  if (out.length == 0) {
    out.start = 0;
    return;
  }
  // A batch is written whole where the descriptor takes it (a handed-over
  // blocking tty takes a byte a write).
  while (out.length > 0 && !out.writeBlocked) {
    const long written = WriteBytes(com, stream, out.bytes.data() + out.start, out.length);
    if (written == kIoEnded) {
      out.writeFailed = true;
      out.length = 0;
    } else if (written > 0) {
      out.start += static_cast<size_t>(written);
      out.length -= static_cast<size_t>(written);
    } else {
      if (out.batching) out.writeBlocked = true;
      break;
    }
    if (!out.batching) break;
  }
  if (out.length == 0) out.start = 0;
}

// The far end has taken everything sent so far (a line that paces itself:
// the kernel holds at most one byte of it); on a batching line, the batch
// has room for another byte.
bool StreamDrained(Com& com, const StreamLine& stream) {
  const StreamOut& out = stream.out;
  if (out.batching) return out.length < kOutBatch || out.writeFailed;
  if (out.length > 0) return false;
  return stream.host->queued == nullptr || out.writeFailed || stream.host->queued(com) <= 1;
}

bool StreamTransmit(Com& com, StreamLine& stream) {
  Uart16450& uart = com.uart;
  StreamOut& out = stream.out;
  if (stream.telnet) StreamTakeAnswers(stream);
  if (BatchDue(out)) SendGathered(com, stream);
  if (uart.shifting && StreamDrained(com, stream)) UartEndShift(uart);
  if (!UartTransmitWaiting(uart) || uart.shifting) return false;
  if (com.line.programmed && stream.host->holdsThr != nullptr && stream.host->holdsThr(com)) return true;
  const uint8_t byte = UartStartShift(uart);
  if (!com.line.programmed || !stream.open || out.writeFailed) {
    UartEndShift(uart);  // nowhere to go
    return false;
  }
  uint8_t encoded[2] = {byte, 0};
  const size_t length = stream.telnet ? TelnetEncode(byte, encoded) : 1;
  StreamAppend(out, encoded, length);
  if (BatchDue(out)) SendGathered(com, stream);
  if (StreamDrained(com, stream)) UartEndShift(uart);
  return false;
}

}  // namespace platform::pc
