// The signal actions installed by the caller I/O start-up, on the real
// platform in a forked child: SIGTERM and SIGINT end the door as Alt-F2
// does, SIGHUP is a lost carrier (in local mode the end of the door). The
// test keeps its own copy of the door's end of the socket, as the board
// does, so after the child has ended the caller's end shows whether the
// door dropped the connection or left it to the board.
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "caller/caller.h"
#include "host/door_info.h"
#include "platform/environment.h"
#include "platform/program_exit.h"
#include "platform/testing.h"
#include "serial/serial.h"
#include "support/child_process.h"
#include "util/clock_text.h"

namespace {

struct CallerView {
  std::string received;
  bool connectionEnded = false;
};

CallerView LookAt(int callerFd) {
  CallerView view;
  fcntl(callerFd, F_SETFL, fcntl(callerFd, F_GETFL) | O_NONBLOCK);
  char buffer[512];
  for (;;) {
    const ssize_t n = read(callerFd, buffer, sizeof buffer);
    if (n <= 0) {
      view.connectionEnded = n == 0;
      return view;
    }
    view.received.append(buffer, static_cast<size_t>(n));
  }
}

// The real platform's start, the door's start-up and its port opened; the
// local screen's bytes go to `screen`.
void StartRealDoor(int doorFd, uint8_t comPort, int screen) {
  platform::testing::UseRealPlatform();
  dup2(screen, STDOUT_FILENO);
  setenv("VORTAN_CONSOLE", "transcript", 1);
  setenv("VORTAN_COM1", ("fd:" + std::to_string(doorFd)).c_str(), 1);
  char name[] = "vortan";
  char* argv[] = {name, nullptr};
  platform::StartPlatform(1, argv);
  InitSerial();
  InitCallerIO();
  DoorInfo = DoorInfoRecord{};
  DoorInfo.comPort = comPort;
  DoorInfo.baudRate = 38400;
  DoorInfo.maxBaud = 38400;
  DoorInfo.minutesThisCall = 60;
  DoorInfo.logonSeconds = SecondsSinceMidnight();
  StartCallTime();
  OpenCallerPort();
}

struct SignalRow {
  const char* what;
  uint8_t comPort;
  int signal;        // sent to itself after start-up; 0 for none
  void (*then)();    // what the door does next
  std::string screen;
  std::string received;
  bool connectionEnded;
};

void AtAPrompt() { WaitKey(); }
// The hang-up is taken at this platform call, and noticed by the output.
void PausesThenGreets() {
  platform::DelayMs(0);
  SendText("Hi");
}
void QuitsNormally() {
  SendText("Bye\r\n");
  CloseCallerPort();
  platform::EndProgram(0);
}

TEST(CallerSignals, EndTheDoorAsTheTableOfEndingsSays) {
  const SignalRow rows[] = {
      {"SIGTERM at a prompt", 1, SIGTERM, AtAPrompt, "", "", true},
      {"SIGINT at a prompt", 1, SIGINT, AtAPrompt, "", "", true},
      {"SIGHUP is a lost carrier", 1, SIGHUP, PausesThenGreets,
       "\r\nCarrier not detected anymore\r\nAborting processing\r\n", "", true},
      {"SIGHUP in local mode ends the door", 0, SIGHUP, PausesThenGreets, "", "", false},
      {"the normal end leaves the call to the board", 1, 0, QuitsNormally, "Bye\r\n", "Bye\r\n",
       false},
  };
  for (const SignalRow& row : rows) {
    SCOPED_TRACE(row.what);
    int sockets[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sockets), 0);
    const ChildEnd end = RunInChild([&](int out) {
      close(sockets[1]);
      StartRealDoor(sockets[0], row.comPort, out);
      if (row.signal != 0) kill(getpid(), row.signal);
      row.then();
      _exit(9);  // the door went on
    });
    EXPECT_TRUE(end.exited);
    EXPECT_EQ(end.exitCode, 0);
    EXPECT_EQ(end.output, row.screen);
    const CallerView view = LookAt(sockets[1]);
    EXPECT_EQ(view.received, row.received);
    EXPECT_EQ(view.connectionEnded, row.connectionEnded);
    close(sockets[0]);
    close(sockets[1]);
  }
}

}  // namespace
