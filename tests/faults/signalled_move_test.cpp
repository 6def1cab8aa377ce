// A stop signal at every system call of a move of minutes, a new door for
// each: SIGTERM (a board or a service manager stopping the node), SIGINT (a
// sysop's Ctrl-C), SIGHUP (the board's hang-up) and SIGQUIT (Ctrl-\ at a
// terminal, which the door takes as a stop too). The signal arrives at
// the entry of the call, one call later than the run before, from the
// caller's Enter to the log line that ends the move. Whatever call it
// meets, the door ends with exit code 0 and never leaves one file without
// the other: the account holds the move exactly when line 16 does.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <string>
#include <vector>

#include "board/board_layout.h"
#include "boardfiles/host_files.h"
#include "door_texts.h"
#include "fault_support.h"
#include "syscall_kill.h"

namespace faults {
namespace {

constexpr char kName[] = "STOPPED CALLER";
constexpr int32_t kBanked = 20;
constexpr int kMinutes = 5;
constexpr int kMostCalls = 5000;  // far beyond a move's; the test is lost past it

// The move begins at the Enter; every call counts, whatever it does.
const StepStart kMove{{}, {}};

struct Stop {
  const char* what;
  int signal;
};

class SignalledMove : public ::testing::TestWithParam<Stop> {
 protected:
  void SetUp() override { board = e2e::MakeBoard(); }
  void TearDown() override { e2e::RemoveBoard(board); }
  e2e::TestBoard board;
};

TEST_P(SignalledMove, NeverOneFileWithoutTheOther) {
  const int signal = GetParam().signal;
  auto over = [&] { return LogHas(board, ".   Deposited 5 minutes"); };
  int runs = 0;
  int moved = 0;
  bool done = false;
  for (int pass = 0; !done && pass < kMostCalls; ++pass) {
    SCOPED_TRACE("signalled after " + std::to_string(pass) + " calls");
    StoreAccounts(board, {Account(kName, kBanked)});
    std::remove(board::DoorLogFile(board.root).c_str());
    e2e::DoorSession door;
    e2e::DoorSetup setup;
    setup.caller = e2e::RemoteCaller(board, kName, 60);
    e2e::StartDoor(board, setup, door);
    const std::vector<std::string> lines = DoorFileLines(board);
    ASSERT_EQ(lines.size(), 32u);
    e2e::ReadUntil(door, "Enter Option: ");
    e2e::Type(door, "1");
    e2e::ReadUntil(door, ") : ");
    e2e::Type(door, "5");
    e2e::ReadUntil(door, "5");
    std::string error;
    if (!StopForTracing(door.pid, error)) {
      if (pass == 0) GTEST_SKIP() << error << " (this host does not let a test trace its child)";
      FAIL() << error;
    }
    e2e::Type(door, "\r");
    const TracedSignal end = SignalAtSystemCall(door.pid, kMove, pass, signal, over);
    ASSERT_TRUE(end.error.empty()) << end.error;
    done = !end.sent || end.passed < pass || over();
    if (!end.sent) e2e::Type(door, "q");
    EXPECT_EQ(e2e::WaitForExit(door), 0);
    ++runs;

    std::vector<std::string> after = DoorFileLines(board);
    ASSERT_EQ(after.size(), 32u) << "the board's door file is not whole";
    const bool boardTook = after[15] == "-300";
    ASSERT_TRUE(boardTook || after[15] == "0") << "line 16 is " << after[15];
    after[15] = lines[15];
    EXPECT_EQ(after, lines) << "a door file line other than 16 changed";
    const int64_t stored = BalanceOf(ReadAccountFile(board), kName);
    EXPECT_EQ(stored, boardTook ? kBanked + kMinutes : kBanked)
        << (boardTook ? "the board took the move, the account did not"
                      : "the account took the move, the board did not");
    EXPECT_EQ(LogHas(board, ".   Deposited 5 minutes"), boardTook);
    moved += boardTook;
    if (HasFailure()) break;
  }
  EXPECT_TRUE(done) << "the move did not end within " << kMostCalls << " system calls";
  EXPECT_GT(moved, 0);
  ::testing::Test::RecordProperty("runs", runs);
  ::testing::Test::RecordProperty("moved", moved);
  std::printf("%s: %d runs, the move made in %d\n", GetParam().what, runs, moved);
}

const Stop kStops[] = {{"Sigterm", SIGTERM}, {"Sigint", SIGINT}, {"Sighup", SIGHUP},
                       {"Sigquit", SIGQUIT}};

INSTANTIATE_TEST_SUITE_P(Signals, SignalledMove, ::testing::ValuesIn(kStops),
                         [](const ::testing::TestParamInfo<Stop>& info) {
                           return std::string(info.param.what);
                         });

}  // namespace
}  // namespace faults
