// The door's lines in the host's log (VORTAN_SYSLOG), read from a datagram
// socket the test binds: each line of the activity log as a message in
// syslog(3)'s form, one more when the call ends saying how, a socket that
// is full or missing costing the call nothing, and vortan-board passing
// the setting on to the door.
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <string>
#include <vector>

#include "board/board_layout.h"
#include "boardfiles/host_files.h"
#include "door_session.h"
#include "door_texts.h"
#include "e2e_programs.h"
#include "fake_clock.h"
#include "program_run.h"
#include "support/log_socket.h"

namespace e2e {
namespace {

using SteadyClock = std::chrono::steady_clock;

class HostLog : public ::testing::Test {
 protected:
  void SetUp() override {
    board = MakeBoard();
    socketDir = boardfiles::MakeTempDirectory("vortan-log-");
    socketPath = socketDir + "/log.sock";
    receiver = support::BindLogSocket(socketPath);
    ASSERT_GE(receiver, 0);
  }
  void TearDown() override {
    if (receiver >= 0) close(receiver);
    boardfiles::RemoveTree(socketDir);
    RemoveBoard(board);
  }

  void Start(DoorSession& door, const std::string& setting, int minutes = 60) {
    DoorSetup setup;
    setup.caller = RemoteCaller(board, "JOHN SMITH", minutes);
    setup.environment = {"VORTAN_SYSLOG=" + setting};
    StartDoor(board, setup, door);
    ReadUntil(door, "Enter Option: ");
  }

  // The messages that arrive until one holds `last` (or 30 seconds pass).
  std::vector<std::string> MessagesUntil(const std::string& last) {
    std::vector<std::string> messages;
    const SteadyClock::time_point giveUp = SteadyClock::now() + std::chrono::seconds(30);
    std::string message;
    while (SteadyClock::now() < giveUp) {
      if (!support::TakeLogMessage(receiver, 200, message)) continue;
      messages.push_back(message);
      if (message.find(last) != std::string::npos) break;
    }
    return messages;
  }

  // The texts after "vortan[PID]: ", each header checked against syslog's
  // form with `priority` (the last message's may differ: `lastPriority`).
  std::vector<std::string> Texts(const std::vector<std::string>& messages, pid_t pid, int priority,
                                 int lastPriority) {
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < messages.size(); ++i) {
      const int wanted = i + 1 == messages.size() ? lastPriority : priority;
      const std::regex header("<" + std::to_string(wanted) +
                              ">[A-Z][a-z]{2} [ 1-3][0-9] [0-2][0-9]:[0-5][0-9]:[0-5][0-9] vortan\\[" +
                              std::to_string(pid) + "\\]: (.*)");
      std::smatch match;
      EXPECT_TRUE(std::regex_match(messages[i], match, header)) << messages[i];
      texts.push_back(match.size() > 1 ? match[1].str() : messages[i]);
    }
    return texts;
  }

  TestBoard board;
  std::string socketDir;
  std::string socketPath;
  int receiver = -1;
};

// Every line of the activity log, without its indent and its ".   ", and
// then how the call ended.
TEST_F(HostLog, EveryDoorLineAndTheEndOfTheCall) {
  DoorSession door;
  Start(door, "local3," + socketPath);
  Type(door, "1");
  ReadUntil(door, ") : ");
  Type(door, "5\r");
  ReadUntil(door, "Enter Option: ");
  Type(door, "Q");
  EXPECT_EQ(WaitForExit(door), 0);
  const std::vector<std::string> texts =
      Texts(MessagesUntil("call ended"), door.pid, 19 * 8 + 6, 19 * 8 + 5);
  std::vector<std::string> expected;
  for (std::string line : LogLines(board)) {
    line = line.substr(8);
    if (line.rfind(".   ", 0) == 0) line = line.substr(4);
    expected.push_back("node 1, JOHN SMITH: " + line);
  }
  expected.push_back("node 1, JOHN SMITH: call ended: quit, exit code 0");
  EXPECT_EQ(texts, expected);
  ASSERT_GE(texts.size(), 5u);
  EXPECT_EQ(texts[0].rfind("node 1, JOHN SMITH: JOHN SMITH began VORTAN with ", 0), 0u);
}

TEST_F(HostLog, TheLastMessageSaysHowTheCallEnded) {
  struct Case {
    const char* name;
    void (*end)(DoorSession& door, TestBoard& board);
    const char* ending;
  };
  const Case cases[] = {
      {"hang-up", [](DoorSession& door, TestBoard&) { DropCarrier(door); }, "call ended: hang-up, exit code 0"},
      {"SIGTERM", [](DoorSession& door, TestBoard&) { kill(door.pid, SIGTERM); },
       "call ended: stopped by signal 15, exit code 0"},
      {"SIGINT", [](DoorSession& door, TestBoard&) { kill(door.pid, SIGINT); },
       "call ended: stopped by signal 2, exit code 0"},
      {"time used up", [](DoorSession&, TestBoard& board) { AdvanceClock(board.clock, 120); },
       "call ended: time used up, exit code 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RemoveBoard(board);
    board = MakeBoard();
    board.clock = ClockAt(board.root, 12, 0, 0, ClockMoves::kTimePassing);
    DoorSession door;
    Start(door, socketPath, 2);
    c.end(door, board);
    WaitForExit(door);
    const std::vector<std::string> messages = MessagesUntil("call ended");
    ASSERT_FALSE(messages.empty());
    EXPECT_NE(messages.back().find("]: node 1, JOHN SMITH: " + std::string(c.ending)), std::string::npos)
        << messages.back();
  }
}

// Nobody reads the socket, and it holds almost nothing; then it is gone.
// The call goes on as before either way.
TEST_F(HostLog, AFullOrMissingSocketCostsTheCallNothing) {
  int small = 1;
  setsockopt(receiver, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  for (const bool missing : {false, true}) {
    SCOPED_TRACE(missing ? "missing" : "full");
    if (missing) {
      close(receiver);
      receiver = -1;
      unlink(socketPath.c_str());
    }
    DoorSession door;
    Start(door, socketPath);
    for (int i = 0; i < 3; ++i) {
      Type(door, "1");
      ReadUntil(door, ") : ");
      Type(door, "1\r");
      ReadUntil(door, "Enter Option: ");
    }
    Type(door, "Q");
    EXPECT_EQ(WaitForExit(door), 0);
    EXPECT_EQ(LogLines(board).back(), "        .   Option Q selected with 57 minutes left");
  }
}

// vortan-board's door runs with the board's environment, VORTAN_SYSLOG
// included.
TEST_F(HostLog, TheBoardSimulatorPassesTheSettingOnToTheDoor) {
  ProgramRun run;
  run.program = kBoardProgram;
  run.words = {"call", board.root, "--line", "socket", "--name", "ANN LEE", "--level", "10"};
  run.environment = {{"VORTAN_SYSLOG", "daemon," + socketPath}};
  // The caller's keys; the input stays open, as a caller who hangs up when
  // it ends would otherwise hang up at once.
  run.input = "Q";
  run.holdInput = true;
  const ProgramResult result = RunProgram(run);
  EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
  const std::vector<std::string> messages = MessagesUntil("call ended");
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.front().rfind("<30>", 0), 0u) << messages.front();
  EXPECT_NE(messages.front().find("]: node 1, ANN LEE: ANN LEE began VORTAN"), std::string::npos);
  EXPECT_NE(messages.back().find("]: node 1, ANN LEE: call ended: quit, exit code 0"), std::string::npos)
      << messages.back();
}

}  // namespace
}  // namespace e2e
