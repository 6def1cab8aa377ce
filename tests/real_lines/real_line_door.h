// The two ends of a real line (a socketpair or a pty), the door's start
// on COM1, and the caller end's reads and writes, shared by the tests here.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "caller/caller.h"
#include "caller/minutes_left.h"
#include "host/door_info.h"
#include "platform/testing.h"
#include "serial/serial.h"
#include "util/clock_text.h"

// The door's end (handed over as fd:N) and the caller's.
struct Connection {
  int door = -1;
  int caller = -1;
};

// A kind of line for the tests that run on each: its name, and how its
// two ends are made.
struct LineCase {
  const char* what;
  Connection (*connect)();
};

inline Connection SocketConnection() {
  int sockets[2] = {-1, -1};
  EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sockets), 0);
  return {sockets[0], sockets[1]};
}

// The door has the slave, raw, opened with `flags` besides O_RDWR and
// O_NOCTTY; the caller the master.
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

// The door's start-up and the main loop's opening on the COM1 that
// VORTAN_COM1 names, with an hour left.
inline void StartDoorOnCom1() {
  InitSerial();
  InitCallerIO();
  DoorInfo = DoorInfoRecord{};
  DoorInfo.comPort = 1;
  DoorInfo.baudRate = 38400;
  DoorInfo.maxBaud = 38400;
  DoorInfo.minutesThisCall = 60;
  DoorInfo.logonSeconds = SecondsSinceMidnight();
  StartCallTime();
  OpenCallerPort();
}

// The door started on COM1 with `fd` handed over as the line.
inline void StartDoor(int fd) {
  platform::testing::SetEnv("VORTAN_COM1", "fd:" + std::to_string(fd));
  StartDoorOnCom1();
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

// Runs `body`, failing the test if the door ends the program meanwhile.
template <typename Body>
void WithoutEnding(Body body) {
  try {
    body();
  } catch (const platform::testing::ProgramEnded& ended) {
    ADD_FAILURE() << "the door ended with " << ended.code << ": " << platform::testing::TakeConsoleOutput();
  }
}
