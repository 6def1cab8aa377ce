// The caller's output on a socket and a pty goes to the host in batches:
// few host calls a byte, and a caller who stops reading neither makes the
// door spin nor keeps the stall rule from ending the call. (That the
// caller's XOFF still stops it within a batch, and that the driver's own
// XOFF goes out before the door takes more of what the caller sends, are
// rows of the table of line behaviours, tests/lines.) The test clock runs;
// the lines are real.
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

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
