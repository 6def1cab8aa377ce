// The caller on real lines: a socket and a pty handed to the door as
// fd:N. Each door runs in a child process, which reports its local screen
// and exit code once its exit steps have run, and ends only after the
// test has looked at the caller's end: the bytes that arrived, and whether
// the connection is still there, as the table of endings says.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <string>

#include "caller/caller.h"
#include "host/door_info.h"
#include "platform/program_exit.h"
#include "platform/testing.h"
#include "real_line_door.h"
#include "serial/serial.h"
#include "util/clock_text.h"

namespace {

struct DoorEnd {
  int code = -1;       // as the child reported it (-1: the door returned)
  std::string screen;  // the child's local screen output
  int exitStatus = -1; // the child process's exit code
};

// What the caller's end of the line holds now: the bytes waiting, and
// whether the door's end is gone (end of file, or the pty's hang-up).
struct CallerView {
  std::string received;
  bool connectionEnded = false;
};

void WriteWhole(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

std::string ReadToEnd(int fd) {
  std::string bytes;
  char buffer[512];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<size_t>(n));
  return bytes;
}

// Everything the door sent is in the kernel by the time the child reports,
// so nothing here waits.
CallerView LookAt(int callerFd) {
  CallerView view;
  fcntl(callerFd, F_SETFL, fcntl(callerFd, F_GETFL) | O_NONBLOCK);
  char buffer[512];
  for (;;) {
    const ssize_t n = read(callerFd, buffer, sizeof buffer);
    if (n > 0) {
      view.received.append(buffer, static_cast<size_t>(n));
      continue;
    }
    view.connectionEnded = n == 0 || errno == EIO;
    break;
  }
  pollfd p{callerFd, POLLIN, 0};
  if (poll(&p, 1, 0) == 1 && (p.revents & POLLHUP)) view.connectionEnded = true;
  return view;
}


// Runs `door` in a child whose COM1 is `doorFd`; `callerFd` is the
// caller's end, which the child closes. The parent closes `doorFd`, looks
// at the caller's end once the child has ended the door, then lets it go.
DoorEnd RunDoor(int doorFd, int callerFd, const std::function<void()>& door, CallerView& view) {
  platform::testing::SetEnv("VORTAN_COM1", "fd:" + std::to_string(doorFd));
  int report[2];
  int go[2];
  if (pipe(report) != 0 || pipe(go) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    close(report[0]);
    close(go[1]);
    if (callerFd >= 0) close(callerFd);
    int code = -1;
    try {
      door();
    } catch (const platform::testing::ProgramEnded& ended) {
      code = ended.code;
    } catch (...) {
      code = 250;
    }
    WriteWhole(report[1], std::to_string(code) + "\n" + platform::testing::TakeConsoleOutput());
    close(report[1]);
    char c = 0;
    (void)!read(go[0], &c, 1);
    _exit(code & 0xFF);
  }
  close(report[1]);
  close(go[0]);
  close(doorFd);
  DoorEnd end;
  const std::string reported = ReadToEnd(report[0]);
  close(report[0]);
  const size_t newline = reported.find('\n');
  if (newline != std::string::npos) {
    end.code = std::atoi(reported.substr(0, newline).c_str());
    end.screen = reported.substr(newline + 1);
  }
  if (callerFd >= 0) view = LookAt(callerFd);
  WriteWhole(go[1], "x");
  close(go[1]);
  int status = 0;
  waitpid(child, &status, 0);
  end.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return end;
}

void NormalEnd() {
  StartDoorOnCom1();
  SendText("Hello\r\n");
  const char key = static_cast<char>(WaitKey());
  SendText(std::string("You chose ") + key + "\r\n");
  SendText("One second please...\r\n");
  CloseCallerPort();
  platform::EndProgram(0);
}

void Inactivity() {
  StartDoorOnCom1();
  WaitKey();
}

void TimeUsedUp() {
  StartDoorOnCom1();
  DoorInfo.minutesThisCall = 0;
  WaitKey();
}

void AltF2() {
  StartDoorOnCom1();
  platform::testing::PushKey(0, 0x69);
  WaitKey();
}

void CallerGone() {
  StartDoorOnCom1();
  SendText("Hello\r\n");
}

constexpr std::string_view kHangUp = "\x01\x01\x01" "ATH\r";

struct Ending {
  const char* what;
  void (*door)();
  std::string typed;  // by the caller before the door starts
  std::string received;
  bool connectionEnded;
};

const std::string kNormal = "Hello\r\nYou chose 2\r\nOne second please...\r\n";
const std::string kLoggedOff =
    "\a\a\a\r\nYou have another minute to execute a\r\ncommand or you will be logged off!\r\n"
    "\r\n\r\nYou are being logged off! \r\nYou have not pressed a key for 3 minutes!\r\n\r\n" +
    std::string(kHangUp);
const std::string kOutOfTime = "\r\n\r\nYOU HAVE RUN OUT OF LOGON TIME!\r\n" + std::string(kHangUp);

TEST(RealLine, SocketCallerEndings) {
  const Ending endings[] = {
      {"normal end keeps the connection", NormalEnd, "2", kNormal, false},
      {"time used up hangs up", TimeUsedUp, "", kOutOfTime, true},
      {"inactivity hangs up", Inactivity, "", kLoggedOff, true},
      {"Alt-F2 drops the connection", AltF2, "", "", true},
  };
  for (const Ending& ending : endings) {
    SCOPED_TRACE(ending.what);
    platform::testing::Reset();
    int sockets[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sockets), 0);
    WriteWhole(sockets[1], ending.typed);
    CallerView view;
    const DoorEnd end = RunDoor(sockets[0], sockets[1], ending.door, view);
    close(sockets[1]);
    EXPECT_EQ(end.code, 0);
    EXPECT_EQ(end.exitStatus, 0);
    EXPECT_EQ(view.received, ending.received);
    EXPECT_EQ(view.connectionEnded, ending.connectionEnded);
  }
}

TEST(RealLine, SocketCallerWhoHangsUpEndsTheDoor) {
  int sockets[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sockets), 0);
  close(sockets[1]);
  CallerView view;
  const DoorEnd end = RunDoor(sockets[0], -1, CallerGone, view);
  EXPECT_EQ(end.code, 0);
  EXPECT_EQ(end.exitStatus, 0);
  EXPECT_EQ(end.screen, "\r\nCarrier not detected anymore\r\nAborting processing\r\n");
}

TEST(RealLine, PtyCallerEndings) {
  const Ending endings[] = {
      {"normal end keeps the line", NormalEnd, "2", kNormal, false},
      {"inactivity hangs up", Inactivity, "", kLoggedOff, true},
  };
  for (const Ending& ending : endings) {
    SCOPED_TRACE(ending.what);
    platform::testing::Reset();
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    termios raw{};
    ASSERT_EQ(tcgetattr(slave, &raw), 0);
    cfmakeraw(&raw);
    ASSERT_EQ(tcsetattr(slave, TCSANOW, &raw), 0);
    WriteWhole(master, ending.typed);
    CallerView view;
    const DoorEnd end = RunDoor(slave, master, ending.door, view);
    close(master);
    EXPECT_EQ(end.code, 0);
    EXPECT_EQ(end.exitStatus, 0);
    EXPECT_EQ(view.received, ending.received);
    EXPECT_EQ(view.connectionEnded, ending.connectionEnded);
  }
}

}  // namespace
