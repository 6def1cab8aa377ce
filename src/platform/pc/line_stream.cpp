// Descriptor lines (a tty or a socket): bytes between the descriptor and
// the UART, the telnet filter, carrier from the far end, the idle wait's
// source.
//
// Sending: THR moves on to the shift register only once the far end has
// taken everything before it (and, on a tty, once the kernel holds at most
// one byte, so a real line keeps the character pacing); the descriptor
// is written as soon as it takes bytes. Receiving: one byte per read, only
// while the UART wants one. A read that found nothing is not tried again
// for a millisecond unless the idle wait saw the descriptor ready, so a
// busy program does not pay a system call at every platform call.
// A descriptor line without modem lines (a socket, a pty) reads CTS, DSR
// and DCD high until the far end has closed and its bytes are read; with
// DTR or RTS lowered and OUT2 on (flow control) it is not read at all.
#include <poll.h>
#include <time.h>

#include <algorithm>

#include "platform/clock.h"
#include "platform/pc/line.h"
#include "platform/wait.h"

namespace platform::pc {

namespace {

constexpr uint64_t kQuietAfterEmptyReadUs = 1000;
constexpr uint64_t kModemPollMs = 100;
constexpr int kMostBytesPerRead = 512;  // telnet commands consumed in one pump

uint64_t HostMicros() {
  struct timespec now {};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1'000'000 + static_cast<uint64_t>(now.tv_nsec) / 1000;
}

void NoteReady(void* context) { static_cast<Com*>(context)->line.stream.readyHint = true; }

long ReadByte(const Line& line, uint8_t& byte) {
  const int fd = line.stream.fd;
  return line.kind == LineKind::kSocket ? SocketRead(fd, byte) : DeviceRead(line.device, fd, byte);
}

long WriteBytes(const Line& line, const uint8_t* bytes, size_t length) {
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
  const long written = WriteBytes(line, stream.out.data() + stream.outStart, stream.outLength);
  if (written == kIoEnded) {
    stream.writeFailed = true;
    stream.outLength = 0;
  } else if (written > 0) {
    stream.outStart += static_cast<size_t>(written);
    stream.outLength -= static_cast<size_t>(written);
  }
  if (stream.outLength == 0) stream.outStart = 0;
}

// The far end has taken everything sent so far (a tty: the kernel holds at
// most one byte of it).
bool Drained(const Line& line) {
  const StreamLine& stream = line.stream;
  if (stream.outLength > 0) return false;
  return line.kind != LineKind::kDevice || stream.writeFailed || DeviceOutputQueued(stream.fd) <= 1;
}

bool FlowLowered(uint8_t mcr) {
  return (mcr & kMcrOut2) && (!(mcr & kMcrDtr) || !(mcr & kMcrRts));
}

bool WantsByte(const Com& com) {
  const Line& line = com.line;
  if (!line.stream.open || line.stream.farEndGone || !line.programmed) return false;
  if (!(com.uart.ier & kIerReceived) || UartReceiverFull(com.uart)) return false;
  return line.device.modemLines || !FlowLowered(com.uart.mcr);
}

void FarEndGone(Com& com) {
  com.line.stream.farEndGone = true;
  UartSetModemInputs(com.uart, 0);
}

void Transmit(Com& com) {
  Uart16450& uart = com.uart;
  Line& line = com.line;
  if (line.telnet.on) TakeAnswers(line.stream, line.telnet.filter);
  Flush(line);
  if (uart.shifting && Drained(line)) UartEndShift(uart);
  if (!UartTransmitWaiting(uart) || uart.shifting) return;
  const uint8_t byte = UartStartShift(uart);
  if (!line.programmed || !line.stream.open || line.stream.writeFailed) {
    UartEndShift(uart);  // nowhere to go
    return;
  }
  uint8_t encoded[2] = {byte, 0};
  const size_t length = line.telnet.on ? TelnetEncode(byte, encoded) : 1;
  Append(line.stream, encoded, length);
  Flush(line);
  if (Drained(line)) UartEndShift(uart);
}

void Receive(Com& com) {
  Line& line = com.line;
  StreamLine& stream = line.stream;
  if (!WantsByte(com)) return;
  const uint64_t now = HostMicros();
  if (!stream.readyHint && now < stream.quietUntilUs) return;
  for (int i = 0; i < kMostBytesPerRead; ++i) {
    uint8_t byte = 0;
    const long got = ReadByte(line, byte);
    if (got == kIoWouldBlock) {
      stream.readyHint = false;
      stream.quietUntilUs = now + kQuietAfterEmptyReadUs;
      return;
    }
    if (got != 1) {
      FarEndGone(com);
      return;
    }
    if (!line.telnet.on) {
      UartReceive(com.uart, byte);
      return;
    }
    TelnetFilter& filter = line.telnet.filter;
    uint8_t data = 0;
    const bool isData = TelnetReceive(filter, byte, data);
    if (filter.answerLength > 0) {
      TakeAnswers(stream, filter);
      Flush(line);
    }
    if (isData) {
      UartReceive(com.uart, data);
      return;
    }
  }
}

void FollowModemLines(Com& com) {
  StreamLine& stream = com.line.stream;
  if (!com.line.device.modemLines || !stream.open) return;
  const uint64_t now = MonotonicMs();
  if (now < stream.nextModemPollMs) return;
  UartSetModemInputs(com.uart, StreamModemInputs(com.line));
  stream.nextModemPollMs = now + kModemPollMs;
  if (com.line.programmed && (com.uart.ier & kIerModemStatus)) WakeBy(stream.nextModemPollMs);
}

// Asks the idle wait for what the line waits on now, and for nothing (no
// descriptor) when it waits on nothing, so a closed far end does not keep
// every wait from sleeping.
void UpdateWait(Com& com) {
  StreamLine& stream = com.line.stream;
  short events = 0;
  if (WantsByte(com)) events |= POLLIN;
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
  if (line.device.modemLines) return DeviceModemInputs(line.stream.fd);
  return kMsrCts | kMsrDsr | kMsrDcd;
}

void StreamStart(Com& com) {
  StreamLine& stream = com.line.stream;
  stream.open = true;
  stream.waitId = AddWaitSource(WaitSource{-1, 0, &NoteReady, &com});
  UartInitModemInputs(com.uart, StreamModemInputs(com.line));
}

bool StreamPump(Com& com) {
  if (com.line.stream.open) {
    Transmit(com);
    Receive(com);
    FollowModemLines(com);
    AskWakeForPacing(com);
  } else if (UartTransmitWaiting(com.uart) || com.uart.shifting) {
    // Hung up: what is sent goes nowhere.
    if (!com.uart.shifting) UartStartShift(com.uart);
    UartEndShift(com.uart);
  }
  UpdateWait(com);
  return false;
}

void StreamHangUp(Com& com) {
  Line& line = com.line;
  StreamLine& stream = line.stream;
  if (!stream.open) return;
  if (line.kind == LineKind::kDevice && line.device.modemLines) return;  // DTR has fallen on the device
  if (line.kind == LineKind::kSocket) {
    SocketHangUp(stream.fd);
  } else {
    DeviceClose(stream.fd);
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
  if (stream.open && line.device.ownsFd) DeviceClose(stream.fd);
  stream.open = false;
  stream.fd = -1;
}

}  // namespace platform::pc
