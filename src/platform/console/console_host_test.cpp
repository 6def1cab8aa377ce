// The console on the host's own streams, in forked children: the terminal
// drawn and its keys read on a pseudo-terminal, the transcript on a pipe,
// no console when the caller's line is the standard output.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/program_exit.h"
#include "platform/internal.h"
#include "platform/testing.h"

namespace platform {
namespace {

void Report(int out, std::string_view text) {
  if (write(out, text.data(), text.size()) < 0) _exit(3);
}

// Everything `fd` gives until its end (or EIO, a pty whose slave closed).
std::string ReadToEnd(int fd) {
  std::string all;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return all;
    all.append(buffer, static_cast<size_t>(n));
  }
}

// Reads `fd` until `wanted` has come (or 10 s pass); returns what came.
std::string ReadUntil(int fd, std::string_view wanted) {
  std::string all;
  while (all.find(wanted) == std::string::npos) {
    pollfd ready{fd, POLLIN, 0};
    if (poll(&ready, 1, 10'000) <= 0) break;
    char buffer[4096];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    all.append(buffer, static_cast<size_t>(n));
  }
  return all;
}

void UseHostConsole() {
  testing::UseRealPlatform();
  unsetenv("VORTAN_CONSOLE");
  for (const char* name : {"VORTAN_COM1", "VORTAN_COM2", "VORTAN_COM3", "VORTAN_COM4"}) unsetenv(name);
  alarm(10);  // a child that hangs dies
}

int WaitFor(pid_t child) {
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

TEST(ConsoleOnTheHost, ATerminalIsDrawnAndItsKeysRead) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const winsize size{25, 80, 0, 0};
  ASSERT_EQ(ioctl(master, TIOCSWINSZ, &size), 0);
  const std::string slaveName = ptsname(master);
  int channel[2];
  ASSERT_EQ(pipe(channel), 0);
  const pid_t child = fork();
  if (child == 0) {
    close(master);
    close(channel[0]);
    const int slave = open(slaveName.c_str(), O_RDWR | O_NOCTTY);
    dup2(slave, 0);
    dup2(slave, 1);
    close(slave);
    UseHostConsole();
    termios before;
    tcgetattr(0, &before);
    internal::StartConsole();
    termios during;
    tcgetattr(0, &during);
    Report(channel[1], (during.c_lflag & (ICANON | ECHO)) == 0 ? "raw\n" : "cooked\n");
    ConsoleWrite("\x1b[1;33;44mHello\x1b[0m\r\n\xc9\xcd\xbb");
    char key[16];
    std::snprintf(key, sizeof key, "%04x\n", ReadKey());
    Report(channel[1], key);
    std::snprintf(key, sizeof key, "%04x\n", ReadKey());
    Report(channel[1], key);
    internal::RestoreTerminal();
    ConsoleWrite("after\r\n");  // written through once the terminal is back
    termios after;
    tcgetattr(0, &after);
    Report(channel[1], after.c_lflag == before.c_lflag && after.c_iflag == before.c_iflag ? "restored\n" : "left\n");
    _exit(0);
  }
  close(channel[1]);
  std::string reports = ReadUntil(channel[0], "raw\n");
  std::string screen = ReadUntil(master, "\xe2\x95\x97");  // the last cell drawn
  ASSERT_EQ(reports, "raw\n");
  ASSERT_EQ(write(master, "\x1b[1;3Q", 6), 6);  // xterm's Alt-F2
  ASSERT_EQ(write(master, "\x1b", 1), 1);       // a lone ESC
  reports += ReadToEnd(channel[0]);
  screen += ReadToEnd(master);
  EXPECT_EQ(WaitFor(child), 0);
  EXPECT_EQ(reports, "raw\n6900\n011b\nrestored\n");
  // Cleared, the cells drawn in colour, then the finish below the text and
  // what came after it as it was written.
  EXPECT_EQ(screen.find("\x1b[0m\x1b[H\x1b[2J"), 0u);
  EXPECT_NE(screen.find("\x1b[0;93;44mHello\x1b[2;1H\x1b[0;37;40m"), std::string::npos);
  EXPECT_NE(screen.find("\xe2\x95\x94\xe2\x95\x90\xe2\x95\x97"), std::string::npos);
  // (The terminal's own output processing adds a CR before LF.)
  const std::string_view ending = "\x1b[0m\x1b[?25h\x1b[3;1Hafter\r\r\n";
  ASSERT_GE(screen.size(), ending.size());
  EXPECT_EQ(screen.substr(screen.size() - ending.size()), ending);
  close(master);
  close(channel[0]);
}

// Runs `body` with its standard output on a pipe and standard input from
// /dev/null; gives what reached the pipe.
template <typename Body>
std::string OutputOf(Body body) {
  int output[2];
  if (pipe(output) != 0) return "pipe failed";
  const pid_t child = fork();
  if (child == 0) {
    close(output[0]);
    const int nothing = open("/dev/null", O_RDONLY);
    dup2(nothing, 0);
    dup2(output[1], 1);
    close(output[1]);
    UseHostConsole();
    body();
    EndProgram(0);  // as the program ends: what was shown is handed over
  }
  close(output[1]);
  std::string all = ReadToEnd(output[0]);
  close(output[0]);
  if (WaitFor(child) != 0) all += "[child failed]";
  return all;
}

TEST(ConsoleOnTheHost, APipeGetsTheBytesThrough) {
  EXPECT_EQ(OutputOf([] {
              internal::StartConsole();
              ConsoleWrite("\x1b[31mred\x1b[0m\r\n");
              WriteCell(1, 5, Cell{'x', 7});  // not shown in a transcript
              if (ReadCell(1, 1).attribute != 0x04) ConsoleWrite("[cells wrong]");
              if (KeyWaiting() || !ReadLine().empty()) ConsoleWrite("[keys from nowhere]");
            }),
            "\x1b[31mred\x1b[0m\r\n");
}

TEST(ConsoleOnTheHost, NoConsoleWhenTheCallerIsTheStandardOutput) {
  EXPECT_EQ(OutputOf([] {
              setenv("VORTAN_COM2", "fd:1,telnet", 1);
              internal::StartConsole();
              ConsoleWrite("for the sysop only");
              if (ReadCell(1, 1).character != 'f') _exit(4);
              if (KeyWaiting() || !ReadLine().empty()) _exit(5);
            }),
            "");
}

}  // namespace
}  // namespace platform
