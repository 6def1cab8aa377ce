// The receive half of a stream line: what the far end sends, into RBR.
//
// What has been gathered for sending goes out before any read (the
// driver's XOFF may be among it); then one byte per read, only while the
// UART wants one. A read that found nothing is not tried again for a
// millisecond unless the idle wait saw the descriptor ready, so a busy
// program does not pay a system call at every platform call. While the
// line is held for flow control on a line without modem lines, it reads
// ahead (stream_line.h).
//
// On a line without modem lines what reaches the UART keeps the pace of
// the UART's speed (receive_pace.h), XON and XOFF among it; the host is
// read as before (the read-ahead, the look before a batch), and the
// telnet filter takes its commands and answers them before the pace
// counts a byte. While the pace holds the next byte back the idle wait
// watches the descriptor only for the far end's hang-up and wakes when
// the byte is due; a hang-up lifts the pace, so the far end's last bytes
// and then its end reach the UART as fast as it takes them.
#include <algorithm>

#include <utility>

#include "platform/internal.h"
#include "platform/pc/line_io.h"
#include "platform/pc/stream_line.h"
#include "platform/wait.h"

namespace platform::pc {

namespace {

constexpr uint64_t kQuietAfterEmptyReadUs = 1000;
constexpr int kMostBytesPerRead = 512;  // telnet commands consumed in one pump
constexpr size_t kReadAheadChunk = 4096;
constexpr size_t kBatchLookChunk = 256;  // read before a batch goes out
constexpr uint8_t kXonByte = 0x11;
constexpr uint8_t kXoffByte = 0x13;

// A byte into RBR, counted by the pace.
void Hand(Com& com, StreamLine& stream, uint8_t byte) {
  UartReceive(com.uart, byte);
  StreamIn& in = stream.in;
  if (!in.paced) return;
  in.lastNowUs = internal::MonotonicUs();
  PaceTake(in.pace, in.lastNowUs, UartCharacterMicros(com.uart));
}

long ReadBytes(Com& com, StreamLine& stream, uint8_t* bytes, size_t length) {
  ++com.line.hostReads;
  return stream.host->read(com, bytes, length);
}

void FarEndGone(Com& com, StreamLine& stream) {
  stream.farEndGone = true;
  UartSetModemInputs(com.uart, 0);
}

// The read is due: the idle wait saw the descriptor ready, or the last
// empty read was long enough ago.
bool ReadDue(const StreamIn& in, uint64_t now) { return in.readyHint || now >= in.quietUntilUs; }

void NoteEmptyRead(StreamIn& in, uint64_t now) {
  in.readyHint = false;
  in.quietUntilUs = now + kQuietAfterEmptyReadUs;
}

// What the program has sent goes out before more of the far end's bytes
// are taken in: among them may be the driver's XOFF, which must stop the
// far end before its ring fills, as it would on a real line.
void SendBeforeTaking(Com& com, StreamLine& stream) {
  if (stream.out.batching && stream.out.length > 0) StreamWriteOut(com, stream);
}

void ReceiveFromHost(Com& com, StreamLine& stream) {
  StreamIn& in = stream.in;
  // While a batch gathers, the far end is looked at before it goes out
  // (and the idle wait sees what arrives), not by the clock.
  if (stream.out.batching && (stream.out.length > 0 || in.lookedBeforeBatch) && !in.readyHint) {
    in.lookedBeforeBatch = false;
    return;
  }
  const uint64_t now = internal::HostMonotonicUs();
  if (!ReadDue(in, now)) return;
  SendBeforeTaking(com, stream);
  for (int i = 0; i < kMostBytesPerRead; ++i) {
    uint8_t byte = 0;
    const long got = ReadBytes(com, stream, &byte, 1);
    if (got == kIoWouldBlock) {
      NoteEmptyRead(in, now);
      return;
    }
    if (got != 1) {
      FarEndGone(com, stream);
      return;
    }
    uint8_t data = 0;
    if (StreamDecode(com, stream, byte, data)) {
      Hand(com, stream, data);
      return;
    }
  }
}

// Keeps raw bytes read ahead for the UART; while the line is held, XON
// and XOFF are set apart to reach it first.
void KeepAhead(Com& com, StreamLine& stream, const uint8_t* raw, long got, bool held) {
  StreamIn& in = stream.in;
  for (long i = 0; i < got; ++i) {
    uint8_t data = 0;
    if (!StreamDecode(com, stream, raw[i], data)) continue;
    if (held && (data == kXonByte || data == kXoffByte)) {
      in.aheadControl.push_back(data);
    } else {
      in.ahead.push_back(data);
    }
  }
}

// Reads what the far end sent while the line is held, up to the bound,
// and sets its XON and XOFF apart for the UART.
void ReadAhead(Com& com, StreamLine& stream) {
  StreamIn& in = stream.in;
  const uint64_t now = internal::HostMonotonicUs();
  if (!ReadDue(in, now)) return;
  SendBeforeTaking(com, stream);
  while (StreamReadsAhead(com, stream)) {
    uint8_t raw[kReadAheadChunk];
    const long got = ReadBytes(com, stream, raw, std::min(kMostReadAhead - StreamHeldBytes(in), sizeof raw));
    if (got == kIoWouldBlock) {
      NoteEmptyRead(in, now);
      return;
    }
    if (got <= 0) {
      FarEndGone(com, stream);  // the caller is gone: what was read ahead goes with it
      return;
    }
    KeepAhead(com, stream, raw, got, true);
  }
}

void HandFront(Com& com, StreamLine& stream, std::deque<uint8_t>& bytes) {
  Hand(com, stream, bytes.front());
  bytes.pop_front();
}

// Whether the pace holds the next byte back now. Then the idle wait is
// asked to wake when it is due; a report of the descriptor meanwhile is
// looked at for the far end's hang-up, which lifts the pace.
bool HeldBack(Com& com, StreamLine& stream, bool reported) {
  StreamIn& in = stream.in;
  if (!in.paced || in.paceLifted || in.pace.openFromUs <= in.lastNowUs) return false;
  in.lastNowUs = internal::MonotonicUs();
  if (in.pace.openFromUs <= in.lastNowUs) return false;
  if (reported && stream.host->hungUp(com)) {
    in.paceLifted = true;
    return false;
  }
  in.heldBackUntilUs = in.pace.openFromUs;
  const uint64_t wakeMs = (in.heldBackUntilUs + 999) / 1000;
  if (wakeMs != in.wakeAskedMs) {
    WakeBy(wakeMs);
    in.wakeAskedMs = wakeMs;
  }
  return true;
}

}  // namespace

void StreamReadBeforeBatch(Com& com, StreamLine& stream) {
  StreamIn& in = stream.in;
  if (!StreamReceiving(com, stream)) return;
  const size_t held = StreamHeldBytes(in);
  if (held >= kMostReadAhead) return;
  in.lookedBeforeBatch = true;
  uint8_t raw[kBatchLookChunk];
  const long got = ReadBytes(com, stream, raw, std::min(kMostReadAhead - held, sizeof raw));
  if (got == kIoWouldBlock) {
    NoteEmptyRead(in, internal::HostMonotonicUs());
    return;
  }
  if (got <= 0) {
    FarEndGone(com, stream);
    return;
  }
  in.readyHint = false;
  KeepAhead(com, stream, raw, got, !stream.modemLines && FlowLowered(com.uart.mcr));
}

void StreamReceive(Com& com, StreamLine& stream) {
  StreamIn& in = stream.in;
  in.heldBackUntilUs = 0;
  const bool reported = std::exchange(in.reported, false);
  if (!StreamReceiving(com, stream) || UartReceiverFull(com.uart)) return;
  const bool held = !StreamWantsByte(com, stream);  // for flow control, on a line without modem lines
  if (held) ReadAhead(com, stream);
  if (HeldBack(com, stream, reported)) return;
  if (!in.aheadControl.empty()) {
    HandFront(com, stream, in.aheadControl);
  } else if (!held && !in.ahead.empty()) {
    HandFront(com, stream, in.ahead);
  } else if (!held) {
    ReceiveFromHost(com, stream);
  }
}

}  // namespace platform::pc
