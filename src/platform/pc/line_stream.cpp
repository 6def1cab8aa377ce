// Descriptor lines (a tty or a socket): bytes between the descriptor and
// the UART, the telnet filter, carrier from the far end, the idle wait's
// source.
//
// Sending on a tty that reports modem lines: THR moves on to the shift
// register only once the far end has taken everything before it and the
// kernel holds at most one byte, so a real line keeps the character
// pacing; the descriptor is written as soon as it takes bytes, and the
// modem lines are looked at before each byte moves on (line_modem.cpp).
// Sending on a line without them (a socket, a pty) is not paced: each byte
// goes into a batch of kOutBatch at once, and the batch is written when it
// fills (after a read of what the far end sent, for its XOFF) or when the
// program waits (StreamFlush). A write that finds no room is tried again
// only once the idle wait sees the descriptor ready.
// Receiving: what has been gathered for sending goes out before any read
// (the driver's XOFF may be among it); then one byte per read, only while
// the UART wants one. A read that
// found nothing is not tried again for a millisecond unless the idle wait
// saw the descriptor ready, so a busy program does not pay a system call
// at every platform call.
// A descriptor line without modem lines (a socket, a pty) reads CTS, DSR
// and DCD high until the far end has closed and its bytes are read. With
// DTR or RTS lowered and OUT2 on (flow control) the far end cannot be told
// to stop, so its bytes are read ahead, up to kMostReadAhead, and kept for
// the UART until the line rises; an XON or XOFF among them reaches the
// UART at once, as a receiver that keeps receiving would pass it on to
// the driver. Beyond the bound the line is left unread.
#include <poll.h>

#include <algorithm>

#include "platform/clock.h"
#include "platform/internal.h"
#include "platform/pc/line.h"
#include "platform/pc/machine.h"
#include "platform/wait.h"

namespace platform::pc {

namespace {

constexpr uint64_t kQuietAfterEmptyReadUs = 1000;
constexpr int kMostBytesPerRead = 512;  // telnet commands consumed in one pump
constexpr size_t kReadAheadChunk = 4096;
constexpr size_t kBatchLookChunk = 256;  // read before a batch goes out
constexpr uint8_t kXonByte = 0x11;
constexpr uint8_t kXoffByte = 0x13;

void NoteReady(void* context) {
  StreamLine& stream = static_cast<Com*>(context)->line.stream;
  stream.readyHint = true;
  stream.writeBlocked = false;
  Unsettle(ThePc());
}

long ReadBytes(Line& line, uint8_t* bytes, size_t length) {
  ++line.stream.reads;
  const int fd = line.stream.fd;
  return line.kind == LineKind::kSocket ? SocketRead(fd, bytes, length) : DeviceRead(line.device, fd, bytes, length);
}

long WriteBytes(Line& line, const uint8_t* bytes, size_t length) {
  ++line.stream.writes;
  const int fd = line.stream.fd;
  return line.kind == LineKind::kSocket ? SocketWrite(fd, bytes, length)
                                       : DeviceWrite(line.device, fd, bytes, length);
}

size_t OutRoom(const StreamLine& stream) { return stream.out.size() - stream.outStart - stream.outLength; }

void Append(StreamLine& stream, const uint8_t* bytes, size_t length) {
  if (OutRoom(stream) < length && stream.outStart > 0) {
    std::copy_n(stream.out.begin() + static_cast<long>(stream.outStart), stream.outLength, stream.out.begin());
    stream.outStart = 0;
  }
  std::copy_n(bytes, length, stream.out.begin() + static_cast<long>(stream.outStart + stream.outLength));
  stream.outLength += length;
}

// Moves the telnet filter's answers on, whole ones, as far as they fit.
void TakeAnswers(StreamLine& stream, TelnetFilter& filter) {
  size_t taken = 0;
  while (taken + 3 <= filter.answerLength && stream.outLength + 3 <= stream.out.size()) {
    Append(stream, filter.answers.data() + taken, 3);
    taken += 3;
  }
  if (taken == 0) return;
  std::copy(filter.answers.begin() + static_cast<long>(taken),
            filter.answers.begin() + static_cast<long>(filter.answerLength), filter.answers.begin());
  filter.answerLength -= taken;
}

void Flush(Line& line) {
  StreamLine& stream = line.stream;
  if (stream.writeFailed) stream.outLength = 0;
  if (stream.outLength == 0) {
    stream.outStart = 0;
    return;
  }
  // A batch is written whole where the descriptor takes it (a handed-over
  // blocking tty takes a byte a write).
  while (stream.outLength > 0 && !stream.writeBlocked) {
    const long written = WriteBytes(line, stream.out.data() + stream.outStart, stream.outLength);
    if (written == kIoEnded) {
      stream.writeFailed = true;
      stream.outLength = 0;
    } else if (written > 0) {
      stream.outStart += static_cast<size_t>(written);
      stream.outLength -= static_cast<size_t>(written);
    } else {
      // No room: the next try waits until the idle wait sees the
      // descriptor ready, so a far end that stopped reading costs no call
      // per pump.
      if (stream.batching) stream.writeBlocked = true;
      break;
    }
    if (!stream.batching) break;
  }
  if (stream.outLength == 0) stream.outStart = 0;
}

// The far end has taken everything sent so far (a tty: the kernel holds at
// most one byte of it); on a batching line, the batch has room for another
// byte.
bool Drained(const Line& line) {
  const StreamLine& stream = line.stream;
  if (stream.batching) return stream.outLength < kOutBatch || stream.writeFailed;
  if (stream.outLength > 0) return false;
  return line.kind != LineKind::kDevice || stream.writeFailed || DeviceOutputQueued(stream.fd) <= 1;
}

bool FlowLowered(uint8_t mcr) {
  return (mcr & kMcrOut2) && (!(mcr & kMcrDtr) || !(mcr & kMcrRts));
}

bool Receiving(const Com& com) {
  const Line& line = com.line;
  return line.stream.open && !line.stream.farEndGone && line.programmed && (com.uart.ier & kIerReceived);
}

bool WantsByte(const Com& com) {
  if (!Receiving(com) || UartReceiverFull(com.uart)) return false;
  return com.line.device.modemLines || !FlowLowered(com.uart.mcr);
}

// Held for flow control on a line that cannot carry it, with room to read ahead.
bool ReadsAhead(const Com& com) {
  const StreamLine& stream = com.line.stream;
  if (!Receiving(com) || com.line.device.modemLines || !FlowLowered(com.uart.mcr)) return false;
  return stream.ahead.size() + stream.aheadControl.size() < kMostReadAhead;
}

void FarEndGone(Com& com) {
  com.line.stream.farEndGone = true;
  UartSetModemInputs(com.uart, 0);
}

// What the far end sent since the last look, read before a batch goes
// out, so that its XOFF stops the driver before another batch follows.
void ReadBeforeBatch(Com& com);

// Writes the gathered bytes: a batching line looks at what the far end
// sent first.
void SendGathered(Com& com) {
  if (com.line.stream.batching && com.line.stream.outLength > 0) ReadBeforeBatch(com);
  Flush(com.line);
}

// True when THR's byte waits for the modem-status interrupt to be served.
bool Transmit(Com& com) {
  Uart16450& uart = com.uart;
  Line& line = com.line;
  StreamLine& stream = line.stream;
  if (line.telnet.on) TakeAnswers(stream, line.telnet.filter);
  if (!stream.batching || stream.outLength >= kOutBatch) SendGathered(com);
  if (uart.shifting && Drained(line)) UartEndShift(uart);
  if (!UartTransmitWaiting(uart) || uart.shifting) return false;
  if (line.programmed && ModemLookBeforeShift(com)) return true;
  line.device.modem.sampledForThr = false;
  const uint8_t byte = UartStartShift(uart);
  if (!line.programmed || !stream.open || stream.writeFailed) {
    UartEndShift(uart);  // nowhere to go
    return false;
  }
  uint8_t encoded[2] = {byte, 0};
  const size_t length = line.telnet.on ? TelnetEncode(byte, encoded) : 1;
  Append(stream, encoded, length);
  if (!stream.batching || stream.outLength >= kOutBatch) SendGathered(com);
  if (Drained(line)) UartEndShift(uart);
  return false;
}

// The read is due: the idle wait saw the descriptor ready, or the last
// empty read was long enough ago.
bool ReadDue(const StreamLine& stream, uint64_t now) { return stream.readyHint || now >= stream.quietUntilUs; }

void NoteEmptyRead(StreamLine& stream, uint64_t now) {
  stream.readyHint = false;
  stream.quietUntilUs = now + kQuietAfterEmptyReadUs;
}

// What the program has sent goes out before more of the far end's bytes
// are taken in: among them may be the driver's XOFF, which must stop the
// far end before its ring fills, as it would on a real line.
void SendBeforeTaking(Line& line) {
  if (line.stream.batching && line.stream.outLength > 0) Flush(line);
}

// Passes one raw byte through the telnet filter; true when it is data.
bool Decode(Line& line, uint8_t raw, uint8_t& data) {
  if (!line.telnet.on) {
    data = raw;
    return true;
  }
  TelnetFilter& filter = line.telnet.filter;
  const bool isData = TelnetReceive(filter, raw, data);
  if (filter.answerLength > 0) {
    TakeAnswers(line.stream, filter);
    Flush(line);
  }
  return isData;
}

void ReceiveFromHost(Com& com) {
  Line& line = com.line;
  StreamLine& stream = line.stream;
  // While a batch gathers, the far end is looked at before it goes out
  // (and the idle wait sees what arrives), not by the clock.
  if (stream.batching && (stream.outLength > 0 || stream.lookedBeforeBatch) && !stream.readyHint) {
    stream.lookedBeforeBatch = false;
    return;
  }
  const uint64_t now = internal::HostMonotonicUs();
  if (!ReadDue(stream, now)) return;
  SendBeforeTaking(line);
  for (int i = 0; i < kMostBytesPerRead; ++i) {
    uint8_t byte = 0;
    const long got = ReadBytes(line, &byte, 1);
    if (got == kIoWouldBlock) {
      NoteEmptyRead(stream, now);
      return;
    }
    if (got != 1) {
      FarEndGone(com);
      return;
    }
    uint8_t data = 0;
    if (Decode(line, byte, data)) {
      UartReceive(com.uart, data);
      return;
    }
  }
}

// Keeps raw bytes read ahead for the UART; while the line is held, XON
// and XOFF are set apart to reach it first.
void KeepAhead(Line& line, const uint8_t* raw, long got, bool held) {
  StreamLine& stream = line.stream;
  for (long i = 0; i < got; ++i) {
    uint8_t data = 0;
    if (!Decode(line, raw[i], data)) continue;
    if (held && (data == kXonByte || data == kXoffByte)) {
      stream.aheadControl.push_back(data);
    } else {
      stream.ahead.push_back(data);
    }
  }
}

// Reads what the far end sent while the line is held, up to the bound,
// and sets its XON and XOFF apart for the UART.
void ReadAhead(Com& com) {
  Line& line = com.line;
  StreamLine& stream = line.stream;
  const uint64_t now = internal::HostMonotonicUs();
  if (!ReadDue(stream, now)) return;
  SendBeforeTaking(line);
  while (ReadsAhead(com)) {
    uint8_t raw[kReadAheadChunk];
    const size_t room = kMostReadAhead - stream.ahead.size() - stream.aheadControl.size();
    const long got = ReadBytes(line, raw, std::min(room, sizeof raw));
    if (got == kIoWouldBlock) {
      NoteEmptyRead(stream, now);
      return;
    }
    if (got <= 0) {
      FarEndGone(com);  // the caller is gone: what was read ahead goes with it
      return;
    }
    KeepAhead(line, raw, got, true);
  }
}

void ReadBeforeBatch(Com& com) {
  Line& line = com.line;
  StreamLine& stream = line.stream;
  if (!Receiving(com)) return;
  const size_t held = stream.ahead.size() + stream.aheadControl.size();
  if (held >= kMostReadAhead) return;
  stream.lookedBeforeBatch = true;
  uint8_t raw[kBatchLookChunk];
  const long got = ReadBytes(line, raw, std::min(kMostReadAhead - held, sizeof raw));
  if (got == kIoWouldBlock) {
    NoteEmptyRead(stream, internal::HostMonotonicUs());
    return;
  }
  if (got <= 0) {
    FarEndGone(com);
    return;
  }
  stream.readyHint = false;
  KeepAhead(line, raw, got, !line.device.modemLines && FlowLowered(com.uart.mcr));
}

void Receive(Com& com) {
  StreamLine& stream = com.line.stream;
  if (!Receiving(com) || UartReceiverFull(com.uart)) return;
  if (!stream.aheadControl.empty()) {
    UartReceive(com.uart, stream.aheadControl.front());
    stream.aheadControl.pop_front();
    return;
  }
  if (WantsByte(com)) {
    if (stream.ahead.empty()) {
      ReceiveFromHost(com);
    } else {
      UartReceive(com.uart, stream.ahead.front());
      stream.ahead.pop_front();
    }
    return;
  }
  ReadAhead(com);
  if (!stream.aheadControl.empty() && !UartReceiverFull(com.uart)) {
    UartReceive(com.uart, stream.aheadControl.front());
    stream.aheadControl.pop_front();
  }
}

// Asks the idle wait for what the line waits on now, and for nothing (no
// descriptor) when it waits on nothing, so a closed far end does not keep
// every wait from sleeping.
void UpdateWait(Com& com) {
  StreamLine& stream = com.line.stream;
  short events = 0;
  if (WantsByte(com) || ReadsAhead(com)) events |= POLLIN;
  if (stream.open && stream.outLength > 0) events |= POLLOUT;
  const int fd = events != 0 ? stream.fd : -1;
  if (fd == stream.waitFd && events == stream.waitEvents) return;
  stream.waitFd = fd;
  stream.waitEvents = events;
  UpdateWaitSource(stream.waitId, WaitSource{fd, events, &NoteReady, &com});
}

void AskWakeForPacing(Com& com) {
  if (com.line.kind != LineKind::kDevice || !com.uart.shifting || com.line.stream.outLength > 0) return;
  const uint64_t characterMs = std::max<uint64_t>(1, UartCharacterMicros(com.uart) / 1000);
  WakeBy(MonotonicMs() + characterMs);
}

}  // namespace

uint8_t StreamModemInputs(const Line& line) {
  if (!line.stream.open || line.stream.farEndGone) return 0;
  return kMsrCts | kMsrDsr | kMsrDcd;
}

void StreamStart(Com& com) {
  StreamLine& stream = com.line.stream;
  stream.open = true;
  stream.batching = !com.line.device.modemLines;
  stream.waitId = AddWaitSource(WaitSource{-1, 0, &NoteReady, &com});
  if (com.line.device.modemLines) {
    ModemStart(com);
  } else {
    UartInitModemInputs(com.uart, StreamModemInputs(com.line));
  }
}

bool StreamPump(Com& com) {
  bool again = false;
  if (com.line.stream.open) {
    again = Transmit(com);
    Receive(com);
    ModemFollow(com);
    AskWakeForPacing(com);
  } else if (UartTransmitWaiting(com.uart) || com.uart.shifting) {
    // Hung up: what is sent goes nowhere.
    if (!com.uart.shifting) UartStartShift(com.uart);
    UartEndShift(com.uart);
  }
  UpdateWait(com);
  return again;
}

void StreamFlush(Com& com) {
  if (!com.line.stream.open || !com.line.stream.batching || com.line.stream.outLength == 0) return;
  Unsettle(ThePc());  // with the batch gone the far end is read by the clock again
  Flush(com.line);
  if (com.uart.shifting && Drained(com.line)) UartEndShift(com.uart);
  UpdateWait(com);
}

bool StreamSettled(const Com& com) {
  const Line& line = com.line;
  const StreamLine& stream = line.stream;
  if (!stream.batching) return false;  // paced by the clock
  if (UartTransmitWaiting(com.uart) || com.uart.shifting) return false;
  if (!stream.open || !Receiving(com)) return true;
  if (line.telnet.on && line.telnet.filter.answerLength > 0) return false;
  if (!stream.aheadControl.empty()) return false;
  if (UartReceiverFull(com.uart)) return true;  // until the program reads RBR
  if (!WantsByte(com) || !stream.ahead.empty()) return false;  // held: read ahead by the clock
  // While a batch gathers the far end is read only when the idle wait
  // sees it ready (or before the batch goes out, which needs a byte sent).
  return stream.outLength > 0 && !stream.readyHint && !stream.lookedBeforeBatch;
}

void StreamHangUp(Com& com) {
  Line& line = com.line;
  StreamLine& stream = line.stream;
  if (!stream.open) return;
  if (line.kind == LineKind::kDevice && line.device.modemLines) return;  // DTR has fallen on the device
  Flush(line);  // what was sent before the hang-up goes first
  if (line.kind == LineKind::kSocket) {
    SocketHangUp(stream.fd);
  } else {
    DeviceClose(stream.fd);
    DeviceClose(line.device.handedFd);
    line.device.handedFd = -1;
  }
  stream.fd = -1;
  stream.open = false;
  stream.outLength = 0;
  UartSetModemInputs(com.uart, 0);
  UpdateWait(com);
}

void StreamClose(Com& com) {
  Line& line = com.line;
  StreamLine& stream = line.stream;
  RemoveWaitSource(stream.waitId);
  if (stream.open && line.kind == LineKind::kSocket) SocketGiveBackNoDelay(stream.fd, stream.noDelayBefore);
  stream.noDelayBefore = -1;
  if (stream.open && line.device.ownsFd) DeviceClose(stream.fd);
  stream.open = false;
  stream.fd = -1;
}

}  // namespace platform::pc
