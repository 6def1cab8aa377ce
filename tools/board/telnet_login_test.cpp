// The board's telnet login keeps to its deadline: telnet commands that keep
// coming do not move it, and a caller who never reads what the board
// echoes holds the board no longer than it.
#include "board/telnet_login.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace board {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// A connection: the board's end and the caller's.
struct Connection {
  int board = -1;
  int caller = -1;
  Connection() {
    int ends[2];
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    board = ends[0];
    caller = ends[1];
  }
  ~Connection() {
    close(board);
    close(caller);
  }
};

TEST(TelnetLogin, ANameTypedInTimeIsReadAndEchoed) {
  Connection c;
  const std::string typed = "ANN\x7f\x7fNN LEE\r\n";
  ASSERT_EQ(write(c.caller, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
  std::string name;
  EXPECT_EQ(ReadTelnetLine(c.board, "Name? ", 30, steady_clock::now() + milliseconds(2000), name),
            LineRead::kLine);
  EXPECT_EQ(name, "ANN LEE");
  char echoed[256] = {};
  const ssize_t got = read(c.caller, echoed, sizeof echoed);
  EXPECT_EQ(std::string(echoed, got > 0 ? static_cast<std::size_t>(got) : 0),
            "Name? ANN\b \b\b \bNN LEE\r\n");
}

TEST(TelnetLogin, CommandsThatKeepComingDoNotMoveTheDeadline) {
  Connection c;
  std::atomic<bool> reading{true};
  std::atomic<bool> commandsOver{false};
  std::thread nops([&] {
    // IAC NOP every 20 ms, for five seconds at most.
    const steady_clock::time_point end = steady_clock::now() + milliseconds(5000);
    while (reading && steady_clock::now() < end) {
      if (write(c.caller, "\xff\xf1", 2) != 2) break;
      std::this_thread::sleep_for(milliseconds(20));
    }
    commandsOver = true;
  });
  std::string name;
  const LineRead read =
      ReadTelnetLine(c.board, "Name? ", 30, steady_clock::now() + milliseconds(300), name);
  const bool stillComing = !commandsOver;
  reading = false;
  nops.join();
  EXPECT_EQ(read, LineRead::kTimedOut);
  EXPECT_TRUE(stillComing) << "the read waited until the commands stopped";
  EXPECT_EQ(name, "");
}

TEST(TelnetLogin, ACallerWhoNeverReadsTheEchoHoldsTheBoardNoLongerThanTheDeadline) {
  Connection c;
  int small = 4096;
  setsockopt(c.board, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  // Each "a" and DEL is echoed as "a" and "\b \b": far more than the
  // caller's end holds, and the caller reads none of it.
  fcntl(c.caller, F_SETFL, O_NONBLOCK);
  std::string flood;
  for (int i = 0; i < 100000; ++i) flood += "a\x7f";
  const ssize_t sent = write(c.caller, flood.data(), flood.size());
  ASSERT_GT(sent, 1000);
  std::string name;
  EXPECT_EQ(ReadTelnetLine(c.board, "Name? ", 30, steady_clock::now() + milliseconds(300), name),
            LineRead::kTimedOut);
  EXPECT_FALSE(SendToCaller(c.board, std::string(65536, 'x'), steady_clock::now() + milliseconds(100)));
}

TEST(TelnetLogin, TheEndOfTheConnectionIsNoTimeOut) {
  Connection c;
  close(c.caller);
  c.caller = -1;
  std::string name;
  EXPECT_EQ(ReadTelnetLine(c.board, "", 30, steady_clock::now() + milliseconds(2000), name),
            LineRead::kEnded);
}

}  // namespace
}  // namespace board
