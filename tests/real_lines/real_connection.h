// The door's end and the caller's end of a real line (a socketpair or a
// pty), and the door's caller I/O started on it, for the tests that run
// the caller's output over real descriptors under the test clock.
#pragma once

#include <fcntl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "caller/caller.h"
#include "host/door_info.h"
#include "platform/testing.h"
#include "serial/serial.h"
#include "util/clock_text.h"

namespace real_connection {

// A pair of descriptors: the door's end (handed over as fd:N) and the caller's.
struct Connection {
  int door = -1;
  int caller = -1;
};

inline Connection SocketConnection() {
  int sockets[2] = {-1, -1};
  EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sockets), 0);
  return {sockets[0], sockets[1]};
}

// The door's end opened with `flags` besides O_RDWR and O_NOCTTY.
inline Connection PtyConnectionOpened(int flags) {
  Connection c;
  c.caller = posix_openpt(O_RDWR | O_NOCTTY);
  EXPECT_GE(c.caller, 0);
  EXPECT_EQ(grantpt(c.caller), 0);
  EXPECT_EQ(unlockpt(c.caller), 0);
  c.door = open(ptsname(c.caller), O_RDWR | O_NOCTTY | flags);
  termios raw{};
  tcgetattr(c.door, &raw);
  cfmakeraw(&raw);
  tcsetattr(c.door, TCSANOW, &raw);
  return c;
}

inline Connection PtyConnection() { return PtyConnectionOpened(O_NONBLOCK); }

// As a board hands a pty over: its door end blocks.
inline Connection BlockingPtyConnection() { return PtyConnectionOpened(0); }

inline void StartDoor(int fd) {
  platform::testing::SetEnv("VORTAN_COM1", "fd:" + std::to_string(fd));
  InitSerial();
  InitCallerIO();
  DoorInfo = DoorInfoRecord{};
  DoorInfo.comPort = 1;
  DoorInfo.baudRate = 38400;
  DoorInfo.maxBaud = 38400;
  DoorInfo.minutesThisCall = 60;
  DoorInfo.logonSeconds = SecondsSinceMidnight();
  OpenCallerPort();
}

inline std::string Letters(size_t length) {
  std::string bytes;
  for (size_t i = 0; i < length; ++i) bytes += static_cast<char>('a' + i % 26);
  return bytes;
}

inline void WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    ASSERT_GT(n, 0);
    done += static_cast<size_t>(n);
  }
}

inline std::string ReadAvailable(int fd) {
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  std::string bytes;
  char buffer[4096];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<size_t>(n));
  return bytes;
}

}  // namespace real_connection
