// The caller's time at the edges of its door file lines: line 16 next to
// the ends of the signed 32-bit range, where a move would take it past
// them, and lines 14 (minutes this call) and 15 (the logon time) at odd
// values (a magnitude of 2^31 is no number to the door: the line counts
// as 0, midnight). Whatever the lines hold, the door ends with exit code 0
// and the bank and line 16 move together: a move the board's line cannot
// carry changes neither.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "account_file_bytes.h"
#include "board/board_layout.h"
#include "boardfiles/door_file.h"
#include "boardfiles/host_files.h"
#include "door_session.h"
#include "door_texts.h"

namespace e2e {
namespace {

constexpr char kName[] = "EDGE CALLER";
constexpr char kBoardRefused[] = "The board cannot take this change - nothing was changed.\r\n";

enum class Outcome {
  kMoved,       // the move is made: the bank and line 16 both take it
  kRefused,     // the board's line cannot take it: nothing changes
  kNotOffered,  // the limit is 0: nothing to move
  kEndsAtOnce,  // no time left: the door ends before the menu
};

struct Edge {
  const char* what;
  std::string line14;    // minutes this call
  int line15FromNow;     // the logon time, in seconds from the board's clock
  std::string line15;    // or this text, when not empty
  std::string line16;    // extra seconds
  int32_t banked;
  int move;              // minutes: above 0 a deposit, below 0 a withdrawal
  Outcome outcome;
};

int32_t StoredBalance(const TestBoard& board) {
  const std::vector<AccountFileRecord> stored =
      ParseAccounts(boardfiles::ReadHostFile(board::AccountFile(board.root)));
  return stored.empty() ? -1 : stored[0].balance;
}

const Edge kEdges[] = {
    {"a withdrawal past the top of line 16", "-35791293", -30, "", "2147483588", 10, -1,
     Outcome::kRefused},
    {"a withdrawal onto the top of line 16", "-35791293", -30, "", "2147483587", 10, -1,
     Outcome::kMoved},
    {"a deposit past the bottom of line 16", "40000000", -30, "", "-2147483589", 0, 1,
     Outcome::kRefused},
    {"a deposit onto the bottom of line 16", "40000000", -30, "", "-2147483588", 0, 1,
     Outcome::kMoved},
    {"line 14 at 99999, a deposit", "99999", -30, "", "0", 0, 10, Outcome::kMoved},
    {"line 14 at 99999, a withdrawal past the next event", "99999", -30, "", "0", 10, -5,
     Outcome::kNotOffered},
    {"line 14 at -5", "-5", -30, "", "0", 10, 5, Outcome::kEndsAtOnce},
    {"line 15 at -2^31, plenty of minutes", "40000000", 0, "-2147483648", "0", 0, 10,
     Outcome::kMoved},
    {"line 15 at -2^31", "255", 0, "-2147483648", "0", 0, 10, Outcome::kEndsAtOnce},
    {"line 15 at 2^31, no number", "99999", 0, "2147483648", "0", 0, 10, Outcome::kMoved},
    {"line 15 five minutes ahead of the clock", "60", 300, "", "0", 0, 10, Outcome::kMoved},
    {"line 15 an hour ahead of the clock", "60", 3600, "", "0", 0, 10, Outcome::kEndsAtOnce},
};

class DoorFileEdges : public ::testing::TestWithParam<Edge> {};

TEST_P(DoorFileEdges, TheBankAndLineSixteenMoveTogetherOrNotAtAll) {
  const Edge& edge = GetParam();
  SCOPED_TRACE(edge.what);
  TestBoard board = MakeBoard();
  AccountFileRecord account;
  account.name = kName;
  account.balance = edge.banked;
  ASSERT_TRUE(boardfiles::WriteHostFile(board::AccountFile(board.root), AccountFileBytes(account)));
  DoorSetup setup;
  setup.caller = RemoteCaller(board, kName, 60);
  setup.caller.hostPath = board::DosNodeDirectory(1);
  setup.caller.nodeNumber = 1;
  std::vector<std::string> lines = boardfiles::DoorFileLines(setup.caller);
  lines[13] = edge.line14;
  lines[14] = edge.line15.empty()
                  ? std::to_string(setup.caller.logonSeconds + 30 + edge.line15FromNow)
                  : edge.line15;
  lines[15] = edge.line16;
  ASSERT_TRUE(boardfiles::WriteHostFile(board::NodeDoorFile(board.root, 1),
                                        boardfiles::DoorFileText(lines)));
  setup.writeDoorFile = false;
  const long long extraBefore = std::stoll(edge.line16);

  DoorSession door;
  StartDoor(board, setup, door);
  if (edge.outcome == Outcome::kEndsAtOnce) {
    EXPECT_EQ(WaitForExit(door), 0);
  } else {
    const std::string menu = ReadUntil(door, "Enter Option: ");
    ASSERT_NE(menu.find("Enter Option: "), std::string::npos) << menu;
    const int minutes = edge.move > 0 ? edge.move : -edge.move;
    Type(door, edge.move > 0 ? "1" : "2");
    if (edge.outcome == Outcome::kNotOffered) {
      const std::string offer = ReadUntil(door, "Enter Option: ");
      EXPECT_NE(offer.find("maximum of 0 minutes"), std::string::npos) << offer;
    } else {
      ReadUntil(door, ") : ");
      Type(door, std::to_string(minutes) + "\r");
      const std::string after = ReadUntil(door, "Enter Option: ");
      EXPECT_EQ(after.find(kBoardRefused) != std::string::npos,
                edge.outcome == Outcome::kRefused)
          << after;
    }
    Type(door, "q");
    EXPECT_EQ(WaitForExit(door), 0);
  }

  const bool moved = edge.outcome == Outcome::kMoved;
  EXPECT_EQ(StoredBalance(board), edge.banked + (moved ? edge.move : 0));
  EXPECT_EQ(ExtraSeconds(board), extraBefore - (moved ? 60LL * edge.move : 0));
  const std::vector<std::string> log = LogLines(board);
  bool refusedLogged = false;
  for (const std::string& line : log) {
    refusedLogged |= line == "        .   Board door file not writable - no change made";
  }
  EXPECT_EQ(refusedLogged, edge.outcome == Outcome::kRefused);
  RemoveBoard(board);
}

INSTANTIATE_TEST_SUITE_P(Lines, DoorFileEdges, ::testing::ValuesIn(kEdges),
                         [](const ::testing::TestParamInfo<Edge>& info) {
                           std::string name;
                           for (const char* c = info.param.what; *c != 0; ++c) {
                             if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                           }
                           return name;
                         });

}  // namespace
}  // namespace e2e
