// The two ends of a real line (a socketpair or a pty) and the door's
// start on COM1, shared by the tests here.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <termios.h>

#include <gtest/gtest.h>

#include "caller/caller.h"
#include "caller/minutes_left.h"
#include "host/door_info.h"
#include "serial/serial.h"
#include "util/clock_text.h"

// The door's end (handed over as fd:N) and the caller's.
struct Connection {
  int door = -1;
  int caller = -1;
};

inline Connection SocketConnection() {
  int sockets[2] = {-1, -1};
  EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sockets), 0);
  return {sockets[0], sockets[1]};
}

// The door has the slave, non-blocking and raw; the caller the master.
inline Connection PtyConnection() {
  Connection c;
  c.caller = posix_openpt(O_RDWR | O_NOCTTY);
  EXPECT_GE(c.caller, 0);
  EXPECT_EQ(grantpt(c.caller), 0);
  EXPECT_EQ(unlockpt(c.caller), 0);
  c.door = open(ptsname(c.caller), O_RDWR | O_NOCTTY | O_NONBLOCK);
  termios raw{};
  tcgetattr(c.door, &raw);
  cfmakeraw(&raw);
  tcsetattr(c.door, TCSANOW, &raw);
  return c;
}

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
