// The caller's output on a socket and a pty goes to the host in batches:
// few host calls a byte, the caller's XOFF still stops it within a batch,
// the driver's own XOFF goes out before the door takes more of what the
// caller sends, and a caller who stops reading neither makes the door spin
// nor keeps the stall rule from ending the call. The test clock runs; the
// lines are real.
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>

#include "caller/caller.h"
#include "caller/caller_state.h"
#include "caller/transmit_wait.h"
#include "platform/testing.h"
#include "platform/testing_line.h"
#include "platform/wait.h"
#include "real_line_door.h"

namespace {

using platform::testing::LineHostReads;
using platform::testing::LineHostWrites;

constexpr LineCase kLines[] = {
    {"socket", SocketConnection}, {"pty", PtyConnection}, {"blocking pty", BlockingPtyConnection}};

constexpr size_t kPiece = 200;  // SendText's pieces

std::string Pieces(int count) {
  std::string all;
  for (int i = 0; i < count; ++i) all += Letters(kPiece);
  return all;
}

TEST(OutputBatches, AHostCallCarriesTwentyBytesOrMore) {
  for (const LineCase& line : kLines) {
    SCOPED_TRACE(line.what);
    platform::testing::Reset();
    const Connection connection = line.connect();
    StartDoor(connection.door);
    const uint64_t callsBefore = LineHostReads(1) + LineHostWrites(1);
    std::string received;
    WithoutEnding([&] {
      for (int i = 0; i < 50; ++i) {
        SendText(Letters(kPiece));
        received += ReadAvailable(connection.caller);
      }
      platform::IdleWait(0);  // the door's next wait hands the last batch over
    });
    received += ReadAvailable(connection.caller);
    const uint64_t calls = LineHostReads(1) + LineHostWrites(1) - callsBefore;
    EXPECT_EQ(received, Pieces(50));
    EXPECT_LE(calls * 20, received.size()) << calls << " reads and writes for " << received.size() << " bytes";
    CloseCallerPort();
    close(connection.door);
    close(connection.caller);
  }
}

// The caller's XON, sent once the door has been held a while; what the
// caller got between its XOFF and then is counted first.
struct HeldCaller {
  int fd = -1;
  std::string whileHeld;
  bool released = false;
};

void ReleaseCaller(void* context) {
  auto* caller = static_cast<HeldCaller*>(context);
  caller->whileHeld = ReadAvailable(caller->fd);
  caller->released = true;
  WriteAll(caller->fd, "\x11");
}

TEST(OutputBatches, AfterTheCallersXoffAtMost64BytesReachIt) {
  for (const LineCase& line : kLines) {
    SCOPED_TRACE(line.what);
    platform::testing::Reset();
    const Connection connection = line.connect();
    StartDoor(connection.door);
    std::string before;
    HeldCaller caller{connection.caller, "", false};
    WithoutEnding([&] {
      for (int i = 0; i < 5; ++i) SendText(Letters(kPiece));
      // All the line has handed over so far; the rest of the last batch is
      // still the door's, and counts as reaching the caller after the XOFF.
      before = ReadAvailable(connection.caller);
      WriteAll(connection.caller, "\x13");
      platform::testing::AtMs(platform::MonotonicMs() + 5000, ReleaseCaller, &caller);
      for (int i = 0; i < 10; ++i) SendText(Letters(kPiece));
      WaitForTransmitter(1, PacingLimit::kNone, CarrierMessage::kEmptyLine);
      platform::IdleWait(0);
    });
    ASSERT_TRUE(caller.released) << "the XOFF held the door's output";
    EXPECT_LE(caller.whileHeld.size(), 64u);
    EXPECT_FALSE(CallerIo.outputGivenUp);
    const std::string after = ReadAvailable(connection.caller);
    EXPECT_EQ(before + caller.whileHeld + after, Pieces(15)) << "nothing lost, nothing twice, in order";
    CloseCallerPort();
    close(connection.door);
    close(connection.caller);
  }
}

// A far end that sends `count` letters in small writes, stops at XOFF and
// goes on at XON, and then closes its end.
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
    if (w <= 0) _exit(1);
    sent += static_cast<size_t>(w);
  }
  _exit(0);
}

// The caller sends far more than the driver's ring holds, and honours the
// driver's XOFF. The XOFF must leave before the door takes more of what
// the caller sends: a batch that kept it while the reads went on let the
// ring overflow, and the bytes lost left the reader waiting for good.
TEST(OutputBatches, ACallerWhoHonoursTheDriversXoffNeverOverflowsTheRing) {
  platform::testing::Reset();
  const Connection connection = SocketConnection();
  platform::testing::SetEnv("VORTAN_COM1", "fd:" + std::to_string(connection.door));
  InitSerial();
  SerialPort& port = PortTable[1];
  port.SendXonXoff = true;  // XON/XOFF alone stops the caller: a socket carries no RTS
  port.RtsFlow = false;
  port.DtrFlow = false;
  ASSERT_TRUE(OpenPort(1, 38400, 8, 1, 'N'));
  constexpr size_t kSent = 100'000;
  const pid_t sender = StartXoffHonouringSender(connection.caller, kSent);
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
  close(connection.door);
  close(connection.caller);
}

// The caller never reads: its end fills, the door's writes find no room,
// and the door sleeps in its waits (no write while the line stays full)
// until three minutes without progress end the call.
TEST(OutputBatches, ACallerWhoStopsReadingLeavesTheDoorAsleepUntilTheStallEndsTheCall) {
  for (const LineCase& line : kLines) {
    SCOPED_TRACE(line.what);
    platform::testing::Reset();
    const Connection connection = line.connect();
    const int small = 4096;
    setsockopt(connection.door, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);  // a pty ignores it
    StartDoor(connection.door);
    const uint64_t start = platform::MonotonicMs();
    const uint64_t writesBefore = LineHostWrites(1);
    int code = -1;
    size_t sent = 0;
    try {
      for (; sent < 20000 && !CallerIo.outputGivenUp; ++sent) SendText(Letters(kPiece));
    } catch (const platform::testing::ProgramEnded& ended) {
      code = ended.code;
    }
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(CallerIo.outputGivenUp);
    EXPECT_LT(sent, 20000u) << "the door stopped sending";
    EXPECT_GE(platform::MonotonicMs() - start, kStallLimitMs);
    const std::string taken = ReadAvailable(connection.caller);
    const uint64_t writes = LineHostWrites(1) - writesBefore;
    EXPECT_LE(writes, taken.size() / 60 + 10) << "writes for " << taken.size() << " bytes taken";
    close(connection.caller);
  }
}

}  // namespace
