// Both ends stopped at once, on a socket and a pty: the caller has sent
// XOFF and then more than the door's ring takes, so the door has stopped
// the caller too (XOFF, RTS low). The caller's XON, behind the bytes the
// ring could not take, must still reach the driver: the line reads ahead,
// up to its bound, and hands the XON on at once. Beyond the bound the
// line is left unread. The test clock runs; the lines are real.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "caller/caller.h"
#include "caller/caller_state.h"
#include "caller/transmit_wait.h"
#include "host/door_info.h"
#include "support/real_line.h"
#include "platform/testing.h"
#include "real_line_door.h"
#include "serial/serial.h"
#include "util/clock_text.h"

namespace {

using line_test::Breathe;

// The caller's end reads what the door sent every 10 ms of the test
// clock (a socket's buffer fills with the door's one-byte writes long
// before it holds their bytes).
struct CallerReader {
  int fd = -1;
  std::string received;
  bool stop = false;
};

void ReadAsCaller(void* context) {
  auto* reader = static_cast<CallerReader*>(context);
  if (reader->stop) return;
  reader->received += ReadAvailable(reader->fd);
  platform::testing::AtMs(platform::MonotonicMs() + 10, ReadAsCaller, context);
}

TEST(BothEndsStopped, CallersXonReachesTheDoorWhileItsRingIsFull) {
  for (const LineCase& c : {LineCase{"socket", SocketConnection}, LineCase{"pty", PtyConnection}}) {
    SCOPED_TRACE(c.what);
    platform::testing::Reset();
    const Connection connection = c.connect();
    const std::string typed = Letters(3500);
    WriteAll(connection.caller, "\x13" + typed + "\x11");
    StartDoor(connection.door);
    CallerReader reader{connection.caller, "", false};
    platform::testing::AtMs(platform::MonotonicMs() + 10, ReadAsCaller, &reader);
    const uint64_t start = platform::MonotonicMs();
    const std::string text = Letters(200);
    WithoutEnding([&] {
      for (int i = 0; i < 5; ++i) SendText(text);
      WaitForTransmitter(1, PacingLimit::kNone, CarrierMessage::kEmptyLine);
    });
    {
      const SerialPort& p = PortTable[1];
      EXPECT_LE(platform::MonotonicMs() - start, 1000u) << "the caller's XON came through" << " rxopen " << p.RxOpen
          << " xoff " << p.XoffReceived << " en " << p.TxEnabled << " idle " << p.TxIdle << " ls " << int{p.LineStatus}
          << " rx " << (p.RxHead + 4000 - p.RxTail) % 4000 << " mcr " << int{platform::PortIn(0x3FC)} << " cts " << p.CtsHold;
    }
    EXPECT_FALSE(CallerIo.outputGivenUp);
    reader.stop = true;
    platform::IdleWait(0);  // the door's next wait hands the last batch over
    const std::string received = reader.received + ReadAvailable(connection.caller);
    EXPECT_NE(received.find('\x13'), std::string::npos) << "the door stopped the caller";
    std::string output = received;
    std::erase(output, '\x13');
    EXPECT_EQ(output.size(), 1000u);
    // Every byte the caller typed, in order, once the door reads them.
    std::string taken;
    uint8_t byte = 0;
    for (int round = 0; round < 5000 && taken.size() < typed.size(); ++round) {
      while (PortRead(1, byte)) taken += static_cast<char>(byte);
      Breathe();
    }
    EXPECT_TRUE(taken == typed) << taken.size();
    CloseCallerPort();
    close(connection.door);
    close(connection.caller);
  }
}

int DoorFd = -1;
int UnreadByTheDoor = -1;

void NoteUnread(void*) { ioctl(DoorFd, FIONREAD, &UnreadByTheDoor); }

// The XON lies beyond the read-ahead's bound: what is beyond stays in the
// connection, the output stalls, and the stall limit ends the call.
TEST(BothEndsStopped, BeyondTheReadAheadTheLineIsLeftUnread) {
  const Connection connection = SocketConnection();
  WriteAll(connection.caller, "\x13" + Letters(70000) + "\x11");
  StartDoor(connection.door);
  CallerReader reader{connection.caller, "", false};
  platform::testing::AtMs(platform::MonotonicMs() + 10, ReadAsCaller, &reader);
  DoorFd = connection.door;
  platform::testing::AtMs(platform::MonotonicMs() + 10000, NoteUnread, nullptr);
  int code = -1;
  try {
    SendText(Letters(200));
    WaitForTransmitter(1, PacingLimit::kNone, CarrierMessage::kEmptyLine);
  } catch (const platform::testing::ProgramEnded& ended) {
    code = ended.code;
  }
  reader.stop = true;
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(CallerIo.outputGivenUp);
  EXPECT_GT(UnreadByTheDoor, 0);
  EXPECT_LT(UnreadByTheDoor, 70002 - 65536 - 2999);
  close(connection.caller);
}

}  // namespace
