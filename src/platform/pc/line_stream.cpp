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

void NoteReady(void* context) { static_cast<Com*>(context)->line.readyHint = true; }

long ReadByte(Line& line, uint8_t& byte) {
  return line.kind == LineKind::Socket ? SocketRead(line, byte) : DeviceRead(line, byte);
}

long WriteBytes(Line& line, const uint8_t* bytes, size_t length) {
  return line.kind == LineKind::Socket ? SocketWrite(line, bytes, length)
                                       : DeviceWrite(line, bytes, length);
}

size_t OutRoom(const Line& line) { return line.out.size() - line.outStart - line.outLength; }

void Append(Line& line, const uint8_t* bytes, size_t length) {
  if (OutRoom(line) < length && line.outStart > 0) {
    std::copy_n(line.out.begin() + static_cast<long>(line.outStart), line.outLength, line.out.begin());
    line.outStart = 0;
  }
  std::copy_n(bytes, length, line.out.begin() + static_cast<long>(line.outStart + line.outLength));
  line.outLength += length;
}

// Moves the telnet filter's answers on, whole ones, as far as they fit.
void TakeAnswers(Line& line) {
  TelnetFilter& filter = line.filter;
  size_t taken = 0;
  while (taken + 3 <= filter.answerLength && line.outLength + 3 <= line.out.size()) {
    Append(line, filter.answers.data() + taken, 3);
    taken += 3;
  }
  if (taken == 0) return;
  std::copy(filter.answers.begin() + static_cast<long>(taken),
            filter.answers.begin() + static_cast<long>(filter.answerLength), filter.answers.begin());
  filter.answerLength -= taken;
}

void Flush(Line& line) {
  if (line.writeFailed) line.outLength = 0;
  if (line.outLength == 0) {
    line.outStart = 0;
    return;
  }
  const long written = WriteBytes(line, line.out.data() + line.outStart, line.outLength);
  if (written == kIoEnded) {
    line.writeFailed = true;
    line.outLength = 0;
  } else if (written > 0) {
    line.outStart += static_cast<size_t>(written);
    line.outLength -= static_cast<size_t>(written);
  }
  if (line.outLength == 0) line.outStart = 0;
}

// The far end has taken everything sent so far (a tty: the kernel holds at
// most one byte of it).
bool Drained(Line& line) {
  if (line.outLength > 0) return false;
  return line.kind != LineKind::Device || line.writeFailed || DeviceOutputQueued(line) <= 1;
}

bool FlowLowered(uint8_t mcr) {
  return (mcr & kMcrOut2) && (!(mcr & kMcrDtr) || !(mcr & kMcrRts));
}

bool WantsByte(const Com& com) {
  const Line& line = com.line;
  if (!line.open || line.farEndGone || !line.programmed) return false;
  if (!(com.uart.ier & 0x01) || UartReceiverFull(com.uart)) return false;
  return line.modemLines || !FlowLowered(com.uart.mcr);
}

void FarEndGone(Com& com) {
  com.line.farEndGone = true;
  UartSetModemInputs(com.uart, 0);
}

void Transmit(Com& com) {
  Uart16450& uart = com.uart;
  Line& line = com.line;
  if (line.telnet) TakeAnswers(line);
  Flush(line);
  if (uart.shifting && Drained(line)) UartEndShift(uart);
  if (!UartTransmitWaiting(uart) || uart.shifting) return;
  const uint8_t byte = UartStartShift(uart);
  if (!line.programmed || !line.open || line.writeFailed) {
    UartEndShift(uart);  // nowhere to go
    return;
  }
  uint8_t encoded[2] = {byte, 0};
  const size_t length = line.telnet ? TelnetEncode(byte, encoded) : 1;
  Append(line, encoded, length);
  Flush(line);
  if (Drained(line)) UartEndShift(uart);
}

void Receive(Com& com) {
  Line& line = com.line;
  if (!WantsByte(com)) return;
  const uint64_t now = HostMicros();
  if (!line.readyHint && now < line.quietUntilUs) return;
  for (int i = 0; i < kMostBytesPerRead; ++i) {
    uint8_t byte = 0;
    const long got = ReadByte(line, byte);
    if (got == kIoWouldBlock) {
      line.readyHint = false;
      line.quietUntilUs = now + kQuietAfterEmptyReadUs;
      return;
    }
    if (got != 1) {
      FarEndGone(com);
      return;
    }
    if (!line.telnet) {
      UartReceive(com.uart, byte);
      return;
    }
    uint8_t data = 0;
    const bool isData = TelnetReceive(line.filter, byte, data);
    if (line.filter.answerLength > 0) {
      TakeAnswers(line);
      Flush(line);
    }
    if (isData) {
      UartReceive(com.uart, data);
      return;
    }
  }
}

void FollowModemLines(Com& com) {
  Line& line = com.line;
  if (!line.modemLines || !line.open) return;
  const uint64_t now = MonotonicMs();
  if (now < line.nextModemPollMs) return;
  UartSetModemInputs(com.uart, StreamModemInputs(line));
  line.nextModemPollMs = now + kModemPollMs;
  if (line.programmed && (com.uart.ier & 0x08)) WakeBy(line.nextModemPollMs);
}

// Asks the idle wait for what the line waits on now, and for nothing (no
// descriptor) when it waits on nothing, so a closed far end does not keep
// every wait from sleeping.
void UpdateWait(Com& com) {
  Line& line = com.line;
  short events = 0;
  if (WantsByte(com)) events |= POLLIN;
  if (line.open && line.outLength > 0) events |= POLLOUT;
  const int fd = events != 0 ? line.fd : -1;
  if (fd == line.waitFd && events == line.waitEvents) return;
  line.waitFd = fd;
  line.waitEvents = events;
  UpdateWaitSource(line.waitId, WaitSource{fd, events, &NoteReady, &com});
}

void AskWakeForPacing(Com& com) {
  if (com.line.kind != LineKind::Device || !com.uart.shifting || com.line.outLength > 0) return;
  const uint64_t characterMs = std::max<uint64_t>(1, UartCharacterMicros(com.uart) / 1000);
  WakeBy(MonotonicMs() + characterMs);
}

}  // namespace

uint8_t StreamModemInputs(Line& line) {
  if (!line.open || line.farEndGone) return 0;
  if (line.modemLines) return DeviceModemInputs(line);
  return kMsrCts | kMsrDsr | kMsrDcd;
}

void StreamStart(Com& com) {
  Line& line = com.line;
  line.open = true;
  line.waitId = AddWaitSource(WaitSource{-1, 0, &NoteReady, &com});
  UartInitModemInputs(com.uart, StreamModemInputs(line));
}

bool StreamPump(Com& com) {
  if (com.line.open) {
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
  if (!line.open) return;
  if (line.kind == LineKind::Device && line.modemLines) return;  // DTR has fallen on the device
  if (line.kind == LineKind::Socket) {
    SocketHangUp(line);
  } else {
    DeviceClose(line);
  }
  line.fd = -1;
  line.open = false;
  line.outLength = 0;
  UartSetModemInputs(com.uart, 0);
  UpdateWait(com);
}

void StreamClose(Com& com) {
  Line& line = com.line;
  RemoveWaitSource(line.waitId);
  if (line.open && line.ownsFd) DeviceClose(line);
  line.open = false;
  line.fd = -1;
}

}  // namespace platform::pc
