// One table of line behaviours, run against every kind of line behind a
// COM port (far_ends.h) that can show each: the bytes both ways, the
// hang-up, the carrier, holding the far end for flow control, a burst
// under flow control, the speed, the far end's XOFF against the door's
// output, and the driver's own XOFF against a far end that honours it.
// The test clock runs; the lines are real, but for the scripted one.
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "caller/caller.h"
#include "caller/caller_state.h"
#include "caller/transmit_wait.h"
#include "far_ends.h"
#include "platform/clock.h"
#include "platform/pc.h"
#include "platform/testing.h"
#include "platform/testing_line.h"
#include "platform/wait.h"
#include "real_line_door.h"
#include "serial/serial.h"
#include "support/real_line.h"

namespace lines {
namespace {

using namespace line_test;
using platform::MonotonicMs;
using platform::PortIn;
using platform::PortOut;
using platform::testing::LineDtr;
using platform::testing::LineHangUps;
using platform::testing::LineRts;

class LineBehaviour : public ::testing::TestWithParam<const FarEndKind*> {
 protected:
  void SetUp() override { PlugIn(); }
  void TearDown() override { far.kind->unplug(far); }
  void PlugIn() {
    far = FarEnd{};
    far.kind = GetParam();
    far.kind->plugIn(far);
  }
  // A fresh line of the same kind on a fresh platform, for a table's next row.
  void Replug() {
    far.kind->unplug(far);
    platform::testing::Reset();
    PlugIn();
  }
  bool Shows(uint32_t what) const { return (far.kind->shows & what) != 0; }
  void Send(std::string_view bytes) { far.kind->send(far, bytes); }
  FarEnd far;
};

// Reads through the UART as a polled driver does, checking that no byte
// overran the one before.
std::string ReadWithoutOverrun(size_t count) {
  std::string got;
  const Deadline deadline = SecondsFromNow(5);
  while (got.size() < count && !Passed(deadline)) {
    const uint8_t lsr = PortIn(kCom1 + platform::kLsr);
    EXPECT_EQ(lsr & platform::kLsrOe, 0) << "an overrun after " << got.size() << " bytes";
    if (lsr & platform::kLsrDr) {
      got += static_cast<char>(PortIn(kCom1));
    } else {
      Breathe();
    }
  }
  return got;
}

TEST_P(LineBehaviour, EveryByteValueGoesBothWaysInOrder) {
  ProgramUart(kCom1, 12, 0x01);
  EXPECT_EQ(PortIn(kCom1 + platform::kMsr), 0xB0) << "CTS, DSR and DCD high while connected";
  Send(AllByteValues());
  EXPECT_EQ(ReadWithoutOverrun(256), AllByteValues());
  IdleCalls(5);  // nothing more to read: a descriptor that blocks must not block the door
  ASSERT_TRUE(WriteThroughUart(kCom1, AllByteValues()));
  EXPECT_EQ(TakeAtLeast(far, 256), AllByteValues());
}

// MCR going to DTR and OUT2 both off, from any value with either on, is a
// hang-up, once the UART is programmed; the far end sees it, and what is
// sent afterwards goes nowhere without holding the transmitter.
TEST_P(LineBehaviour, HangsUpWhenDtrAndOut2AreBothOff) {
  struct Row {
    const char* name;
    std::vector<uint8_t> mcrWrites;
    int hangUps;
    bool dtr;
    bool rts;
  };
  const Row rows[] = {
      {"close", {0x0B, 0x00}, 1, false, false},
      {"DTR lowered for flow control, then closed", {0x0B, 0x0A, 0x08, 0x00}, 1, false, false},
      {"flow control only", {0x0B, 0x0A, 0x08}, 0, false, false},
      {"DTR back up after flow control", {0x0B, 0x08, 0x0B}, 0, true, true},
      {"OUT2 off, DTR up, then both off", {0x0B, 0x03, 0x00}, 1, false, false},
      {"closed twice", {0x0B, 0x00, 0x00}, 1, false, false},
      {"reopened and closed again", {0x0B, 0x00, 0x0B, 0x00}, 2, false, false},
      {"never programmed", {0x00, 0x03, 0x00}, 0, true, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Replug();
    for (uint8_t mcr : row.mcrWrites) PortOut(kCom1 + platform::kMcr, mcr);
    EXPECT_EQ(LineHangUps(1), row.hangUps);
    EXPECT_EQ(LineDtr(1), row.dtr);
    EXPECT_EQ(LineRts(1), row.rts);
    if (row.hangUps > 0) {
      EXPECT_TRUE(far.kind->sawHangUp(far));
      PortOut(kCom1, 'z');  // nowhere to go, and no stall
      IdleCalls(2);
      EXPECT_EQ(PortIn(kCom1 + platform::kLsr) & 0x60, 0x60);
      EXPECT_EQ(PortIn(kCom1 + platform::kMsr) & 0xF0, far.kind->linesAfterHangUp);
    } else if (row.dtr) {
      EXPECT_FALSE(far.kind->sawHangUp(far));
    }
  }
}

// The far end hangs up: the carrier falls, with its delta, once what it
// sent has been read where the line keeps it; the door has not hung up.
TEST_P(LineBehaviour, TheFarEndsHangUpDropsTheCarrier) {
  ProgramUart(kCom1, 12, 0x09);  // received data and modem status
  Send("x");
  EXPECT_EQ(ReadThroughUart(kCom1, 1), "x");
  if (Shows(kKeepsLastBytes)) Send("y");
  far.kind->hangUp(far);
  if (Shows(kKeepsLastBytes)) {
    EXPECT_EQ(PortIn(kCom1 + platform::kMsr) & 0x80, 0x80) << "'y' is still to be read";
    EXPECT_EQ(ReadThroughUart(kCom1, 1), "y");
  }
  const Deadline deadline = SecondsFromNow(5);
  while (PortIn(kCom1 + platform::kIir) != platform::kIirModemStatus && !Passed(deadline)) Breathe();
  // The lines as the far end's hang-up leaves them, each that fell with
  // its delta.
  const uint8_t lines = far.kind->linesAfterFarHangUp;
  uint8_t deltas = 0x08;
  if (!(lines & 0x10)) deltas |= 0x01;
  if (!(lines & 0x20)) deltas |= 0x02;
  EXPECT_EQ(PortIn(kCom1 + platform::kMsr), lines | deltas) << "DCD low, with its delta";
  EXPECT_EQ(LineHangUps(1), 0);
}

// DTR or RTS lowered with OUT2 on is flow control, not a hang-up. A line
// without modem lines cannot stop the far end: it reads ahead, hands XON
// and XOFF to the UART at once and keeps the data until the line rises. A
// line with modem lines lowers them at the far end and goes on reading.
TEST_P(LineBehaviour, HeldForFlowControl) {
  if (!Shows(kReadsAhead | kModemLines)) GTEST_SKIP() << "a scripted far end does not hold";
  struct Row {
    uint8_t mcr;
    uint32_t modemOutputs;  // what a modem sees
  };
  for (const Row& row : {Row{0x0A, TIOCM_RTS}, Row{0x09, TIOCM_DTR}, Row{0x08, 0}}) {
    SCOPED_TRACE(int{row.mcr});
    Replug();
    ProgramUart(kCom1, 1, 0x01);
    PortOut(kCom1 + platform::kMcr, row.mcr);
    Send("ab\x13" "cd\x11" "ef");
    if (Shows(kModemLines)) {
      EXPECT_EQ(modem_line::Outputs(far.modem), row.modemOutputs);
      EXPECT_EQ(ReadThroughUart(kCom1, 8), "ab\x13" "cd\x11" "ef") << "read on, in order";
    } else {
      EXPECT_EQ(ReadThroughUart(kCom1, 2), "\x13\x11") << "the flow-control bytes first";
      IdleCalls(50);
      EXPECT_EQ(PortIn(kCom1 + platform::kLsr) & 0x01, 0) << "the data waits";
      EXPECT_EQ(UnreadByTheDoor(far), 0) << "read ahead, and kept for the UART";
    }
    EXPECT_EQ(LineHangUps(1), 0);
    PortOut(kCom1 + platform::kMcr, 0x0B);
    if (!Shows(kModemLines)) {
      EXPECT_EQ(ReadThroughUart(kCom1, 6), "abcdef");
    }
  }
}

// A reader with a 4000-byte ring that lowers DTR and RTS when it is three
// quarters full and raises them once the program has emptied it: every
// byte of 100 KiB arrives and nothing hangs up. Where the line reads ahead
// while held, XON and XOFF overtake the data (the door stores neither).
TEST_P(LineBehaviour, BurstOf100KbUnderFlowControl) {
  ProgramUart(kCom1, 1, 0x01);
  std::string burst;
  for (int i = 0; i < 100 * 1024; ++i) burst += static_cast<char>((i * 31 + i / 256) & 0xFF);
  size_t offered = 0;
  if (!Shows(kDescriptor)) {
    Send(burst);
    offered = burst.size();
  }
  std::string ring;
  std::string received;
  const Deadline deadline = SecondsFromNow(20);
  while (received.size() + ring.size() < burst.size() && !Passed(deadline)) {
    if (offered < burst.size()) {
      const ssize_t n = write(far.fd, burst.data() + offered, burst.size() - offered);
      if (n > 0) offered += static_cast<size_t>(n);
    }
    if (PortIn(kCom1 + platform::kLsr) & 0x01) {
      ring += static_cast<char>(PortIn(kCom1));
    } else {
      Breathe();
    }
    if (ring.size() > 3000) {  // paused, the program reads the ring out, then lets the far end go on
      PortOut(kCom1 + platform::kMcr, 0x08);
      received += ring;
      ring.clear();
      PortOut(kCom1 + platform::kMcr, 0x0B);
    }
  }
  received += ring;
  const auto data = [](std::string bytes) {
    std::erase(bytes, '\x11');
    std::erase(bytes, '\x13');
    return bytes;
  };
  EXPECT_EQ(received.size(), burst.size());
  EXPECT_TRUE(data(received) == data(burst)) << "the data in order";
  if (!Shows(kReadsAhead)) {
    EXPECT_TRUE(received == burst) << "every byte in order";
  }
  EXPECT_EQ(std::count(received.begin(), received.end(), '\x11'), std::count(burst.begin(), burst.end(), '\x11'));
  EXPECT_EQ(LineHangUps(1), 0);
  EXPECT_EQ(PortIn(kCom1 + platform::kMsr) & 0x80, 0x80);
}

// What reaches RBR keeps the pace of the divisor's speed, after a burst
// as large as the door's receive ring. A pty's buffer takes a few
// kilobytes, so the burst goes in pieces, and the kernel's side of a pty
// may take a breath, a millisecond of the test clock, to pass each on.
TEST_P(LineBehaviour, ReceivesAtTheDivisorsSpeedAfterABurst) {
  if (!Shows(kPacedReceive)) GTEST_SKIP() << "paced by the line itself, or by the test";
  ProgramUart(kCom1, 12, 0x01);  // 9600 bps: a character every 1.0417 ms
  const uint64_t start = MonotonicMs();
  for (int piece = 0; piece < 4; ++piece) {
    const std::string bytes(1000, static_cast<char>('a' + piece));
    Send(bytes);
    ASSERT_EQ(ReadThroughUart(kCom1, 1000), bytes);
  }
  EXPECT_LT(MonotonicMs() - start, 100u) << "the burst comes at once, not in the 4.2 s its bytes take";
  const uint64_t burstEnd = MonotonicMs();
  std::string rest;
  for (int i = 0; i < 500; ++i) rest += static_cast<char>('A' + i % 26);
  Send(rest);
  EXPECT_EQ(ReadThroughUart(kCom1, 500), rest);
  // 500 characters of 1.0417 ms; each millisecond the burst took has let
  // about one of them come early.
  const uint64_t elapsed = MonotonicMs() - burstEnd;
  EXPECT_GE(elapsed + (burstEnd - start), 520u);
  EXPECT_LE(elapsed, 523u);
}

// The far end hangs up while the pace holds its bytes back: the hang-up is
// noticed at once, and what the far end sent before, where the line keeps
// it, comes as fast as the UART takes it, not in the second its turns take.
TEST_P(LineBehaviour, AHangUpIsNoticedWhateverThePace) {
  if (!Shows(kPacedReceive)) GTEST_SKIP() << "paced by the line itself, or by the test";
  ProgramUart(kCom1, 12, 0x01);
  for (int piece = 0; piece < 4; ++piece) {
    Send(std::string(1000, 'a'));
    ASSERT_EQ(ReadThroughUart(kCom1, 1000).size(), 1000u);
  }
  Send(std::string(1000, 'b'));
  far.kind->hangUp(far);
  const uint64_t start = MonotonicMs();
  std::string last;
  const Deadline deadline = SecondsFromNow(5);
  while ((PortIn(kCom1 + platform::kMsr) & 0x80) && !Passed(deadline)) {
    if (PortIn(kCom1 + platform::kLsr) & 0x01) {
      last += static_cast<char>(PortIn(kCom1));
    } else {
      Breathe();
    }
  }
  EXPECT_EQ(PortIn(kCom1 + platform::kMsr) & 0x80, 0) << "the carrier falls";
  const uint64_t bound = Shows(kDeviceSpeed) ? 100 : 5;  // a pty's kernel side takes breaths
  EXPECT_LT(MonotonicMs() - start, bound) << "not the second the last bytes' turns would take";
  if (Shows(kKeepsLastBytes)) {
    EXPECT_EQ(last, std::string(1000, 'b')) << "every byte the far end sent";
  }
}

void ProgramDivisor(uint16_t divisor) {
  PortOut(kCom1 + platform::kLcr, platform::kLcrDlab);
  PortOut(kCom1 + platform::kDlm, static_cast<uint8_t>(divisor >> 8));
  PortOut(kCom1 + platform::kDll, static_cast<uint8_t>(divisor & 0xFF));
  PortOut(kCom1 + platform::kLcr, 0x03);
}

// Every divisor a driver programs for 50 to 115200 bits per second runs
// a tty at the speed it gives.
TEST_P(LineBehaviour, EveryDivisorRunsTheDeviceAtItsSpeed) {
  if (!Shows(kDeviceSpeed)) GTEST_SKIP() << "no device to run at a speed";
  ProgramUart(kCom1, 1, 0x01);
  for (uint32_t divisor = 1; divisor <= 115200 / 50; ++divisor) {
    ProgramDivisor(static_cast<uint16_t>(divisor));
    const uint32_t exact = (115200 + divisor / 2) / divisor;
    ASSERT_EQ(SlaveSpeed(far.slave), exact) << "divisor " << divisor;
    uint32_t wanted = 0;
    uint32_t running = 0;
    ASSERT_FALSE(platform::LineSpeedDiffers(kCom1, wanted, running)) << divisor;
  }
}

constexpr size_t kPiece = 200;  // SendText's pieces

std::string Pieces(int count) {
  std::string all;
  for (int i = 0; i < count; ++i) all += Letters(kPiece);
  return all;
}

// The far end's reader, every 10 ms of the test clock: what it has taken,
// and how much of it had come when it sent XOFF and when, five seconds
// later, its XON.
struct HoldingReader {
  FarEnd* far = nullptr;
  std::string received;
  size_t atXoff = 0;
  size_t atXon = 0;
  uint64_t releaseAtMs = UINT64_MAX;
  bool released = false;
  bool stop = false;
};

void ReadAsFarEnd(void* context) {
  auto* reader = static_cast<HoldingReader*>(context);
  if (reader->stop) return;
  reader->received += reader->far->kind->take(*reader->far);
  if (!reader->released && MonotonicMs() >= reader->releaseAtMs) {
    reader->atXon = reader->received.size();
    reader->released = true;
    reader->far->kind->send(*reader->far, "\x11");
  }
  platform::testing::AtMs(MonotonicMs() + 10, ReadAsFarEnd, context);
}

// The door's output, the far end's XOFF in the middle of it: at most 64
// bytes reach the far end after it, and then everything else, in order.
TEST_P(LineBehaviour, AfterTheFarEndsXoffAtMost64BytesReachIt) {
  if (!Shows(kBoundsOutputAfterXoff)) GTEST_SKIP() << "the test line's pty does not pace a device's output";
  StartDoorOnCom1();
  HoldingReader reader;
  reader.far = &far;
  platform::testing::AtMs(MonotonicMs() + 10, ReadAsFarEnd, &reader);
  WithoutEnding([&] {
    for (int i = 0; i < 5; ++i) SendText(Letters(kPiece));
    // All the line has handed over so far; the rest of the last batch is
    // still the door's, and counts as reaching the far end after the XOFF.
    reader.received += far.kind->take(far);
    reader.atXoff = reader.received.size();
    Send("\x13");
    reader.releaseAtMs = MonotonicMs() + 5000;
    for (int i = 0; i < 10; ++i) SendText(Letters(kPiece));
    WaitForTransmitter(1, PacingLimit::kNone, CarrierMessage::kEmptyLine);
    platform::IdleWait(0);
  });
  reader.stop = true;
  ASSERT_TRUE(reader.released) << "the XOFF held the door's output";
  EXPECT_LE(reader.atXon - reader.atXoff, 64u);
  EXPECT_FALSE(CallerIo.outputGivenUp);
  reader.received += TakeAtLeast(far, Pieces(15).size() - reader.received.size());
  EXPECT_EQ(reader.received, Pieces(15)) << "nothing lost, nothing twice, in order";
  CloseCallerPort();
}

// A far end that sends `count` letters in small writes, stops at XOFF and
// goes on at XON, and then ends.
pid_t StartXoffHonouringSender(int fd, size_t count) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  int small = 1;  // the kernel's least: few bytes in flight behind an XOFF
  setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  const std::string letters = Letters(count);
  bool stopped = false;
  for (size_t sent = 0; sent < count;) {
    pollfd in{fd, POLLIN, 0};
    while (poll(&in, 1, stopped ? -1 : 0) > 0) {
      char control[64];
      const ssize_t n = read(fd, control, sizeof control);
      if (n <= 0) _exit(1);
      for (ssize_t i = 0; i < n; ++i) {
        if (control[i] == 0x13) stopped = true;
        if (control[i] == 0x11) stopped = false;
      }
      if (!stopped) break;
    }
    const ssize_t w = write(fd, letters.data() + sent, std::min<size_t>(64, count - sent));
    if (w < 0 && errno == EAGAIN) {  // the test's end does not block
      pollfd out{fd, POLLOUT, 0};
      poll(&out, 1, 10);
      continue;
    }
    if (w <= 0) _exit(1);
    sent += static_cast<size_t>(w);
  }
  _exit(0);
}

// The far end sends far more than the driver's ring holds, and honours the
// driver's XOFF. The XOFF must leave before the door takes more of what
// the far end sends: a batch that kept it while the reads went on let the
// ring overflow, and the bytes lost left the reader waiting for good.
TEST_P(LineBehaviour, AFarEndThatHonoursTheDriversXoffNeverOverflowsTheRing) {
  if (!Shows(kFewBytesInFlight)) GTEST_SKIP() << "no far end here keeps its bytes in flight below the ring's room";
  InitSerial();
  SerialPort& port = PortTable[1];
  port.SendXonXoff = true;  // XON/XOFF alone stops the far end
  port.RtsFlow = false;
  port.DtrFlow = false;
  ASSERT_TRUE(OpenPort(1, 38400, 8, 1, 'N'));
  constexpr size_t kSent = 100'000;
  const pid_t sender = StartXoffHonouringSender(far.fd, kSent);
  std::string received;
  bool overflowed = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  WithoutEnding([&] {
    while (received.size() < kSent && std::chrono::steady_clock::now() < deadline) {
      uint8_t byte = 0;
      if (PortRead(1, byte)) {
        received += static_cast<char>(byte);
      } else {
        platform::IdleWait(10);
      }
      overflowed = overflowed || port.LineStatus == 2;
    }
  });
  kill(sender, SIGKILL);
  waitpid(sender, nullptr, 0);
  EXPECT_FALSE(overflowed) << "the ring overflowed";
  EXPECT_EQ(received.size(), kSent);
  EXPECT_TRUE(received == Letters(kSent)) << "every byte, in order";
  ClosePort(1);
}

INSTANTIATE_TEST_SUITE_P(EveryKind, LineBehaviour,
                         ::testing::Values(&kScriptedFarEnd, &kSocketFarEnd, &kPtyFarEnd, &kBlockingPtyFarEnd,
                                           &kModemLineFarEnd),
                         [](const ::testing::TestParamInfo<const FarEndKind*>& info) {
                           return std::string(info.param->name);
                         });

}  // namespace
}  // namespace lines
