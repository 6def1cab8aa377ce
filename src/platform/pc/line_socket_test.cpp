// A connected socket behind COM1 (fd:N), driven through the UART's
// registers as a driver would, with the far end on the socket's other side:
// what only a socket has (TCP_NODELAY, the telnet filter, a full socket),
// and the pace in detail. What every line does is in tests/lines.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/pc/receive_pace.h"
#include "support/real_line.h"
#include "platform/testing.h"
#include "platform/testing_line.h"

namespace platform::pc {
namespace {

using namespace line_test;
using platform::testing::LineHangUps;
using platform::testing::SetEnv;

// Fixture with a connected pair of local stream sockets: COM1 gets `door`, and the test plays the
// peer on `far`. The pair is AF_UNIX, so the test about TCP_NODELAY has to build a TCP connection
// of its own.
class SocketLine : public ::testing::Test {
 protected:
  void SetUp() override {
    int ends[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    door = ends[0];
    far = ends[1];
  }
  void TearDown() override {
    // Closing the number again after a hang-up would fail, or would hit whatever descriptor had
    // taken that number since.
    if (LineHangUps(1) == 0) close(door);  // a hang-up has closed it
    if (far >= 0) close(far);
  }
  // This sets only the environment, which is read at the first access to COM1, so it has to run
  // before the test touches that port.
  void Use(const std::string& suffix = "") { SetEnv("VORTAN_COM1", "fd:" + std::to_string(door) + suffix); }
  // Programming the UART matters for receiving: the line reads from the socket only once it is
  // programmed and the received-data interrupt is enabled.
  void Open(const std::string& suffix = "") {
    Use(suffix);
    ProgramUart(kCom1, 1, 0x01);
  }
  // A failed ASSERT here returns from this helper only; the test that called it runs on.
  void FarSends(std::string_view bytes) const {
    ASSERT_EQ(write(far, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void FarCloses() {
    close(far);
    // With -1, TearDown does not close the same descriptor a second time.
    far = -1;
  }
  // Everything the far end has been sent so far.
  std::string FarTakes() const {
    // The loop ends as soon as nothing is unread and does not wait for bytes still held by the
    // line, so the line must have sent them before this is called.
    std::string got;
    while (Unread(far) > 0) got += ReadFarEnd(far, static_cast<size_t>(Unread(far)));
    return got;
  }
  int door = -1;
  int far = -1;
};

TEST_F(SocketLine, OpenedAtTheFirstAccessToItsUart) {
  SetEnv("VORTAN_COM1", "fd:987");  // would not open; read only when COM1 is first touched
  SetEnv("VORTAN_COM2", "fd:986");
  // Descriptor 986 is not a usable socket, so COM2 reads 0xFF. If this access opened COM1 as well,
  // COM1 would be stuck with fd:987 and the checks after Use would fail.
  EXPECT_EQ(PortIn(kCom2 + kIir), 0xFF);
  Use();
  EXPECT_EQ(PortIn(kCom1 + kIir), 0x01);
  EXPECT_EQ(PortIn(kCom1 + kMsr), 0xB0) << "CTS, DSR and DCD high while connected";
}

TEST_F(SocketLine, ClosedWithDtrUpLeavesTheConnectionToTheBoard) {
  Open();
  FarSends("abcd");
  EXPECT_EQ(ReadThroughUart(kCom1, 1), "a");  // 'b' has moved into RBR behind it
  PortOut(kCom1 + kIer, 0x00);            // closed, MCR left as it was
  IdleCalls(50);
  EXPECT_EQ(LineHangUps(1), 0);
  // Of "abcd", 'a' was read and 'b' sits in RBR, which leaves 'c' and 'd'. With IER at 0 the line
  // stops receiving, so the 50 idle calls must not take them.
  EXPECT_EQ(Unread(door), 2) << "the rest of the type-ahead stays in the connection";
  char rest[2];
  ASSERT_EQ(read(door, rest, 2), 2);
  EXPECT_EQ(std::string(rest, 2), "cd");
  ASSERT_EQ(write(door, "z", 1), 1);
  EXPECT_EQ(ReadFarEnd(far, 1), "z");
}

int NoDelay(int fd) {
  int value = -1;
  socklen_t length = sizeof value;
  if (getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &value, &length) != 0) return -1;
  return value;
}

// A TCP connection sends each batch at once while the door has it, and the
// board gets it back with TCP_NODELAY as the board left it.
TEST_F(SocketLine, ATcpConnectionSendsAtOnceAndIsGivenBackAsItWas) {
  // With 0 the line has to switch the option on and put it back; with 1 it finds it on already and
  // must not clear it at the end.
  for (const int boardsSetting : {0, 1}) {
    SCOPED_TRACE(boardsSetting);
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    struct sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The port in `address` is still 0, so the kernel picks a free one; getsockname below fetches
    // it for connect.
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 1), 0);
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const int caller = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(connect(caller, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const int board = accept(listener, nullptr, nullptr);
    ASSERT_GE(board, 0);
    close(listener);
    // This must come before the first COM1 access, since the line notes the setting to restore
    // when it takes the socket.
    ASSERT_EQ(setsockopt(board, IPPROTO_TCP, TCP_NODELAY, &boardsSetting, sizeof boardsSetting), 0);

    SetEnv("VORTAN_COM1", "fd:" + std::to_string(board));
    ProgramUart(kCom1, 1, 0x01);
    EXPECT_EQ(NoDelay(board), 1) << "while the door has the connection";
    WriteThroughUart(kCom1, "ok");
    EXPECT_EQ(ReadFarEnd(caller, 2), "ok");
    platform::testing::Reset();  // the door ends with DTR up: the board keeps the line
    EXPECT_EQ(NoDelay(board), boardsSetting) << "as the board left it";
    close(board);
    close(caller);
  }
  EXPECT_EQ(NoDelay(door), -1) << "a socket of another kind has no such setting";
}

// Held for flow control, the line reads ahead through the telnet filter:
// its commands are consumed, IAC IAC is a data byte 255, XON and XOFF reach
// RBR at once, the data waits, in order, until the line rises. (Without
// the filter, on every line: tests/lines.)
TEST_F(SocketLine, HeldTelnetLineReadsAheadAndPassesXonAndXoffAtOnce) {
  Open(",telnet");
  PortOut(kCom1 + kMcr, 0x09);  // RTS lowered: held
  FarSends("a\xFF\xFB\x01" "b\x13\xFF\xFF" "c\x11");
  EXPECT_EQ(ReadThroughUart(kCom1, 2), "\x13\x11") << "the flow-control bytes first";
  IdleCalls(20);
  EXPECT_EQ(PortIn(kCom1 + kLsr) & 0x01, 0) << "the data waits";
  EXPECT_EQ(Unread(door), 0) << "read ahead";
  PortOut(kCom1 + kMcr, 0x0B);
  EXPECT_EQ(ReadThroughUart(kCom1, 4), "ab\xFF" "c");
}

TEST_F(SocketLine, ReadOnlyAsFastAsTheUartTakesBytes) {
  Open();
  ASSERT_EQ(fcntl(far, F_SETFL, O_NONBLOCK), 0);
  const std::string mebibyte(1 << 20, 'q');
  size_t offered = 0;
  for (int round = 0; round < 100 && offered < mebibyte.size(); ++round) {
    const ssize_t n = write(far, mebibyte.data() + offered, mebibyte.size() - offered);
    if (n > 0) offered += static_cast<size_t>(n);
    IdleCalls(1);
  }
  IdleCalls(200);
  EXPECT_EQ(PortIn(kCom1 + kLsr) & 0x03, 0x01) << "one byte in RBR, no overrun";
  // DTR and RTS are up, so nothing is read ahead: just the byte in RBR has left the socket.
  EXPECT_EQ(static_cast<size_t>(Unread(door)), offered - 1) << "the rest is still in the socket";
}

TEST_F(SocketLine, FullSocketKeepsTheTransmitterBusy) {
  const int small = 4096;
  setsockopt(door, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  Open();
  size_t written = 0;
  int busyCalls = 0;
  const Deadline deadline = SecondsFromNow(10);
  // Only 100 busy polls in a row count as a full socket; each byte THR accepts starts the count
  // again.
  while (busyCalls < 100 && !Passed(deadline)) {
    if (PortIn(kCom1 + kLsr) & 0x20) {
      PortOut(kCom1, static_cast<uint8_t>(written++));
      busyCalls = 0;
    } else {
      ++busyCalls;
      IdleCalls(1);
    }
  }
  ASSERT_EQ(busyCalls, 100) << "the transmitter stays busy while the peer does not read";
  std::string got;
  const Deadline drained = SecondsFromNow(5);
  while (got.size() < written && !Passed(drained)) {
    char buffer[256];
    const ssize_t n = recv(far, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n > 0) got.append(buffer, static_cast<size_t>(n));
    IdleCalls(1);
  }
  ASSERT_EQ(got.size(), written) << "every byte the UART took reaches the peer";
  // Each byte sent was the low eight bits of its index, so byte 256 is 0 again and a lost or
  // swapped byte fails at its position.
  for (size_t i = 0; i < written; ++i) ASSERT_EQ(static_cast<uint8_t>(got[i]), static_cast<uint8_t>(i)) << i;
  EXPECT_TRUE(WriteThroughUart(kCom1, "!")) << "and the transmitter empties again";
}

// The idle wait under test moves the test clock by the whole wait when no
// source is ready, and not at all when one is: so it shows what the line
// asks the wait for.
uint64_t ClockMovedByIdleWait() {
  const uint64_t before = MonotonicMs();
  IdleWait(1000);
  return MonotonicMs() - before;
}

TEST_F(SocketLine, IdleWaitSleepsUntilTheLineChanges) {
  Open();
  EXPECT_EQ(ClockMovedByIdleWait(), 1000u) << "nothing to read: the wait sleeps";
  FarSends("a");
  EXPECT_EQ(ClockMovedByIdleWait(), 0u) << "a byte wakes it";
  EXPECT_EQ(PortIn(kCom1 + kLsr) & 0x01, 0x01);
  FarSends("b");
  EXPECT_EQ(ClockMovedByIdleWait(), 1000u) << "RBR is full: a waiting byte does not keep it awake";
  EXPECT_EQ(ReadThroughUart(kCom1, 2), "ab");
  PortOut(kCom1 + kMcr, 0x08);
  FarSends("c");
  EXPECT_EQ(ClockMovedByIdleWait(), 0u) << "flow control: woken to read it ahead";
  // 'c' is already held by the line and the socket is empty, so nothing is ready.
  EXPECT_EQ(ClockMovedByIdleWait(), 1000u) << "and not again for what it holds";
  PortOut(kCom1 + kMcr, 0x0B);
  EXPECT_EQ(ReadThroughUart(kCom1, 1), "c");
  FarCloses();
  // These calls let the line read the end of the stream. It then withdraws its descriptor from the
  // wait, where a closed peer would count as ready every time.
  IdleCalls(3);
  EXPECT_EQ(PortIn(kCom1 + kMsr) & 0x80, 0);
  EXPECT_EQ(ClockMovedByIdleWait(), 1000u) << "a closed peer does not keep it awake";
}

TEST_F(SocketLine, IdleWaitWakesWhenAFullSocketTakesBytesAgain) {
  const int small = 4096;
  setsockopt(door, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  Open();
  const Deadline deadline = SecondsFromNow(10);
  while ((PortIn(kCom1 + kLsr) & 0x20) && !Passed(deadline)) PortOut(kCom1, 'x');
  EXPECT_EQ(ClockMovedByIdleWait(), 1000u) << "the socket is full: the wait sleeps";
  char buffer[8192];
  ASSERT_GT(read(far, buffer, sizeof buffer), 0);
  // The unsent batch makes the line ask for POLLOUT, and the read above has made room.
  EXPECT_EQ(ClockMovedByIdleWait(), 0u) << "room in the socket wakes it";
}

// The burst spent, the wait sleeps until the next byte is due: not at once
// (a spin), not for the wait's whole time.
TEST_F(SocketLine, HeldBackByThePaceTheIdleWaitSleepsUntilTheNextByteIsDue) {
  Use();
  ProgramUart(kCom1, 12, 0x01);
  FarSends(std::string(kReceiveBurst + 2, 'x'));
  EXPECT_EQ(ReadThroughUart(kCom1, kReceiveBurst).size(), kReceiveBurst);
  EXPECT_EQ(PortIn(kCom1 + kLsr) & 0x01, 0) << "the next byte is not due yet";
  EXPECT_EQ(ClockMovedByIdleWait(), 2u) << "due at 1.04 ms, woken at the next whole one";
  EXPECT_EQ(PortIn(kCom1 + kLsr) & 0x01, 0x01);
}

// Held for flow control with the burst spent, the line reads ahead at
// once; XON and XOFF reach RBR first, each at its turn, the data once the
// line rises.
TEST_F(SocketLine, XonAndXoffKeepThePaceAndStillOvertakeTheDataReadAhead) {
  Use();
  ProgramUart(kCom1, 12, 0x01);
  FarSends(std::string(kReceiveBurst, 'x'));
  EXPECT_EQ(ReadThroughUart(kCom1, kReceiveBurst).size(), kReceiveBurst);
  PortOut(kCom1 + kMcr, 0x09);  // RTS lowered: held
  FarSends("ab\x13" "cd\x11");
  const uint64_t start = MonotonicMs();
  EXPECT_EQ(ReadThroughUart(kCom1, 2), "\x13\x11");
  EXPECT_EQ(MonotonicMs() - start, 3u) << "at 1.04 and 2.08 ms, each woken at the next whole one";
  EXPECT_EQ(Unread(door), 0) << "read ahead";
  PortOut(kCom1 + kMcr, 0x0B);
  EXPECT_EQ(ReadThroughUart(kCom1, 4), "abcd");
}

// These are char, so a brace list of them builds a std::string in which 0 is an ordinary byte and
// not the end.
constexpr char kIac = '\xFF', kDo = '\xFD', kDont = '\xFE', kWill = '\xFB', kWont = '\xFC', kSb = '\xFA',
               kSe = '\xF0';
constexpr char kEcho = 1, kSga = 3, kTtype = 24, kNaws = 31;

TEST_F(SocketLine, TelnetNeverStartsANegotiation) {
  Open(",telnet");
  FarSends("hi");
  EXPECT_EQ(ReadThroughUart(kCom1, 2), "hi");
  IdleCalls(10);
  EXPECT_EQ(Unread(far), 0);
}

TEST_F(SocketLine, TelnetFiltersWhatTheClientSendsAcrossReads) {
  struct Row {
    const char* name;
    std::vector<std::string> reads;  // what the client sends, each taken in before the next
    std::string data;                // what the UART receives
    std::string answers;             // what the client gets back
  };
  // The first row makes five requests and expects four answers of three bytes: the repeated kDo
  // kEcho changes nothing and gets no reply.
  const Row rows[] = {
      {"negotiation answered",
       {{kIac, kDo, kEcho, kIac, kDo, kNaws}, {kIac, kWill, kTtype, kIac, kWill, kSga, 'A'}, {kIac, kDo, kEcho}},
       "A",
       {kIac, kWill, kEcho, kIac, kWont, kNaws, kIac, kDont, kTtype, kIac, kDo, kSga}},
      {"subnegotiation across reads", {{'a', kIac, kSb, kTtype, 0, 'x', 't'}, {'e', 'r', 'm', kIac}, {kSe, 'B'}}, "aB", ""},
      {"IAC IAC cut between reads", {{'a', kIac}, {kIac, 'b', kIac}, {kDo}, {kEcho}}, "a\xFF" "b",
       {kIac, kWill, kEcho}},
      {"CR NUL and CR LF read as CR", {{'a', '\r', 0, 'b', '\r'}, {'\n', 'c'}}, "a\rb\rc", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    platform::testing::Reset();
    // A fresh pair for each row keeps unread answers of one row out of the next.
    TearDown();
    SetUp();
    Open(",telnet");
    std::string data;
    for (const std::string& read : row.reads) {
      FarSends(read);
      const Deadline deadline = SecondsFromNow(5);
      // The next piece is sent only when this one has left the socket, so the cuts between reads
      // stay where the row puts them. RBR must be emptied meanwhile, as the line reads nothing
      // while it is full.
      while (Unread(door) > 0 && !Passed(deadline)) {
        if (PortIn(kCom1 + kLsr) & 0x01) data += static_cast<char>(PortIn(kCom1));
        Breathe();
      }
    }
    // The min keeps the unsigned difference from wrapping: with 3 bytes expected and 5 received it
    // asks for 0 more, and the comparison below reports the surplus.
    data += ReadThroughUart(kCom1, row.data.size() - std::min(data.size(), row.data.size()));
    EXPECT_EQ(data, row.data);
    EXPECT_EQ(FarTakes(), row.answers);
  }
}

// The telnet filter takes what the client sends before the pace counts
// it: with the burst spent, a long subnegotiation and a request cost no
// turns, and the request's answer goes out at once.
TEST_F(SocketLine, TelnetCommandsAreNotPacedAndTheirAnswersGoAtOnce) {
  Use(",telnet");
  ProgramUart(kCom1, 12, 0x01);
  FarSends(std::string(kReceiveBurst, 'x'));
  EXPECT_EQ(ReadThroughUart(kCom1, kReceiveBurst).size(), kReceiveBurst);
  FarSends(std::string{kIac, kSb, kTtype} + std::string(3000, 'v') + std::string{kIac, kSe, kIac, kDo, kEcho} + "y");
  const uint64_t start = MonotonicMs();
  EXPECT_EQ(ReadThroughUart(kCom1, 1), "y");
  EXPECT_LE(MonotonicMs() - start, 5u) << "a turn or two, not the 3006 the bytes would take";
  EXPECT_EQ(FarTakes(), (std::string{kIac, kWill, kEcho}));
}

TEST_F(SocketLine, TelnetSendsData255Doubled) {
  Open(",telnet");
  // A lone 0xFF would start a command at the client, so three data bytes become four on the wire.
  ASSERT_TRUE(WriteThroughUart(kCom1, "a\xFF" "b"));
  EXPECT_EQ(ReadFarEnd(far, 4), "a\xFF\xFF" "b");
}

}  // namespace
}  // namespace platform::pc
