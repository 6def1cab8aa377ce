// Keys typed after the caller's last key, on a socket and a pty: what
// reaches the line while the door's port is open is the door's (its
// receive interrupt takes it into the ring, as on a PC), and goes with the
// door; what arrives once the port is closed stays in the connection for
// the board. The test clock runs; the lines are real.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "caller/caller.h"
#include "host/door_info.h"
#include "support/real_line.h"
#include "platform/testing.h"
#include "real_line_door.h"
#include "serial/serial.h"
#include "util/clock_text.h"

namespace {

// What the board reads from its descriptor once the door is done.
std::string BoardReads(int fd) {
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  std::string bytes;
  char buffer[256];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<size_t>(n));
  return bytes;
}

TEST(TypeAhead, KeysAfterQAreTheDoorsWhatComesAfterTheCloseIsTheBoards) {
  for (const LineCase& c : {LineCase{"socket", SocketConnection}, LineCase{"pty", PtyConnection}}) {
    SCOPED_TRACE(c.what);
    platform::testing::Reset();
    const Connection ends = c.connect();
    ASSERT_EQ(write(ends.caller, "QHELLO BOARD", 12), 12);
    platform::testing::SetEnv("VORTAN_COM1", "fd:" + std::to_string(ends.door));
    StartDoorOnCom1();
    EXPECT_EQ(WaitKey(), 'Q');
    for (int i = 0; i < 20; ++i) line_test::Breathe();
    EXPECT_TRUE(PortRxReady(1)) << "the keys after Q are in the door's ring";
    CloseCallerPort();
    ASSERT_EQ(write(ends.caller, "MORE", 4), 4);
    for (int i = 0; i < 20; ++i) line_test::Breathe();
    EXPECT_EQ(BoardReads(ends.door), "MORE") << "what came after the close";
    close(ends.door);
    close(ends.caller);
  }
}

}  // namespace
