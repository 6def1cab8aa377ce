// One caller on two nodes of one board, both doors greeting them with the
// same banked minutes: the minutes go to the node that withdraws them
// first; the other node's withdrawal changes nothing and shows what is
// left. Deposits offered on both nodes up to the same limit fill the
// account once.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "account_file_bytes.h"
#include "board/board_layout.h"
#include "boardfiles/host_files.h"
#include "door_session.h"
#include "door_texts.h"

namespace e2e {
namespace {

// Both doors get this same name, so they work on one stored record.
constexpr char kName[] = "TWICE CALLER";

// Expected right after the usual update text on the node that comes second, whose move is then
// refused.
const std::string kBalanceChanged =
    "Your balance changed on another node - nothing was changed.\r\n";

// Counts whole lines that are equal, not lines that merely contain the text; each match adds 1.
int CountOf(const std::vector<std::string>& lines, const std::string& line) {
  int n = 0;
  for (const std::string& each : lines) n += each == line;
  return n;
}

// Node 1 finishes its withdrawal before node 2 asks for one, so the outcome does not depend on
// timing: node 2 acts on a balance it read earlier and that is now out of date.
TEST(OneCallerTwoNodes, TheSameMinutesAreWithdrawnOnce) {
  TestBoard board = MakeBoard(2);
  AccountFileRecord other;
  other.name = "OTHER CALLER";
  other.balance = 7;
  AccountFileRecord twice;
  twice.name = kName;
  twice.balance = 30;
  // The other caller's record stands first, so an update written to the wrong place in the file
  // would show in its balance of 7.
  ASSERT_TRUE(boardfiles::WriteHostFile(board::AccountFile(board.root),
                                        AccountFileBytes(other) + AccountFileBytes(twice)));

  DoorSession doors[2];
  for (int i = 0; i < 2; ++i) {
    DoorSetup setup;
    setup.node = i + 1;
    setup.caller = RemoteCaller(board, kName, 60);
    StartDoor(board, setup, doors[i]);
  }
  // Both doors have looked the caller up before either moves a minute.
  for (DoorSession& door : doors) {
    const std::string menu = ReadUntil(door, "Enter Option: ");
    ASSERT_NE(menu.find(std::string(kName) + " has 30 minutes saved"), std::string::npos) << menu;
  }
  // Taken before any minutes move. Both callers are set up alike, so node 2's figure serves as the
  // starting point for node 1 as well.
  const long long boardWrote = ExtraSeconds(board, 2);

  for (int i = 0; i < 2; ++i) {
    Type(doors[i], "2");
    // Node 2 still offers 30 although the file already holds 0: the prompt shows what its greeting
    // looked up.
    const std::string asked = ReadUntil(doors[i], ") : ");
    EXPECT_EQ(asked, Chosen('2') + WithdrawHeader(30) + WithdrawPrompt(30)) << "node " << i + 1;
    // ENTER alone accepts the offered amount, which the door then echoes as 30.
    Type(doors[i], "\r");
    const std::string after = ReadUntil(doors[i], "Enter Option: ");
    const std::string moved = Echoed("30") + kAccountUpdated + (i == 0 ? "" : kBalanceChanged);
    EXPECT_EQ(after.substr(0, moved.size()), moved) << "node " << i + 1;
    // Holds for both nodes: node 1 has just emptied the account, and node 2 now shows the stored
    // balance in place of its old 30.
    EXPECT_NE(after.find(std::string(kName) + " has 0 minutes saved"), std::string::npos)
        << "node " << i + 1 << ": " << after;
  }
  for (DoorSession& door : doors) Type(door, "Q");
  for (DoorSession& door : doors) EXPECT_EQ(WaitForExit(door), 0);

  // The 30 withdrawn minutes reach node 1's call as 30 * 60 = 1800 seconds.
  EXPECT_EQ(ExtraSeconds(board, 1), boardWrote + 1800);
  EXPECT_EQ(ExtraSeconds(board, 2), boardWrote) << "node 2's door file as the board wrote it";
  const std::vector<AccountFileRecord> stored =
      ParseAccounts(boardfiles::ReadHostFile(board::AccountFile(board.root)));
  // Still two records: neither door added a second one for the same caller.
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored[0].balance, 7);
  EXPECT_EQ(stored[1].name, kName);
  EXPECT_EQ(stored[1].balance, 0);

  const std::vector<std::string> log = LogLines(board);
  // Both nodes write to this one log, so a count of 1 means one node moved the minutes and the
  // other was turned away.
  EXPECT_EQ(CountOf(log, "        .   Withdrew 30 minutes"), 1);
  EXPECT_EQ(CountOf(log, "        .   Balance changed on another node - no change made"), 1);
  RemoveBoard(board);
}

// Each door offers the room its lookup saw below the limit; the second
// deposit would take the stored balance past it, so it changes nothing.
TEST(OneCallerTwoNodes, DepositsOfferedOnBothNodesKeepTheLimit) {
  // Each row gives the balance at the start, the switches and the limit they lead to; without /M
  // the expected limit is 60.
  struct Case {
    int32_t banked;
    std::string switches;
    int32_t maxBalance;
  } cases[] = {{0, "", 60}, {30, "", 60}, {100, "/M=120", 120}};
  for (const Case& c : cases) {
    // Names the row in failure messages, as the rows share the same checks.
    const std::string what = std::to_string(c.banked) + " banked, limit " +
                             std::to_string(c.maxBalance);
    TestBoard board = MakeBoard(2);
    AccountFileRecord twice;
    twice.name = kName;
    twice.balance = c.banked;
    ASSERT_TRUE(boardfiles::WriteHostFile(board::AccountFile(board.root), AccountFileBytes(twice)));
    DoorSession doors[2];
    for (int i = 0; i < 2; ++i) {
      DoorSetup setup;
      setup.node = i + 1;
      setup.caller = RemoteCaller(board, kName, 100);
      setup.switches = c.switches;
      StartDoor(board, setup, doors[i]);
    }
    for (DoorSession& door : doors) ReadUntil(door, "Enter Option: ");
    // Read after both doors have started and before any deposit, as the base for both nodes.
    const long long boardWrote = ExtraSeconds(board, 1);
    // The room below the limit is the smaller value in each row: 60 - 0 = 60, 60 - 30 = 30 and 120
    // - 100 = 20.
    const int32_t offer = std::min(c.maxBalance - c.banked, 95);
    for (int i = 0; i < 2; ++i) {
      Type(doors[i], "1");
      // Node 2 must still make the full offer after node 1 has filled the account, since it goes
      // by its earlier lookup.
      EXPECT_EQ(ReadUntil(doors[i], ") : "),
                Chosen('1') + DepositHeader(c.maxBalance, c.banked, offer) + DepositPrompt(offer))
          << what << ", node " << i + 1;
      Type(doors[i], "\r");
      const std::string after = ReadUntil(doors[i], "Enter Option: ");
      const std::string moved =
          Echoed(std::to_string(offer)) + kAccountUpdated + (i == 0 ? "" : kBalanceChanged);
      EXPECT_EQ(after.substr(0, moved.size()), moved) << what << ", node " << i + 1;
      // Both nodes end at the limit, node 1 by its own deposit and node 2 by reading the stored
      // balance.
      EXPECT_NE(after.find(std::string(kName) + " has " + std::to_string(c.banked + offer) +
                           " minutes saved"),
                std::string::npos)
          << what << ", node " << i + 1 << ": " << after;
    }
    for (DoorSession& door : doors) Type(door, "Q");
    for (DoorSession& door : doors) EXPECT_EQ(WaitForExit(door), 0) << what;
    // A deposit takes time from the call, so node 1 loses 60 seconds a minute: 1200 for the 20
    // minutes of the last row.
    EXPECT_EQ(ExtraSeconds(board, 1), boardWrote - 60 * offer) << what;
    EXPECT_EQ(ExtraSeconds(board, 2), boardWrote) << what;
    const std::vector<AccountFileRecord> stored =
        ParseAccounts(boardfiles::ReadHostFile(board::AccountFile(board.root)));
    ASSERT_EQ(stored.size(), 1u) << what;
    // If both deposits had counted, the last row would hold 100 + 20 + 20 = 140 instead of 120.
    EXPECT_EQ(stored[0].balance, c.maxBalance) << what;
    const std::vector<std::string> log = LogLines(board);
    EXPECT_EQ(CountOf(log, "        .   Deposited " + std::to_string(offer) + " minutes"), 1)
        << what;
    EXPECT_EQ(CountOf(log, "        .   Balance changed on another node - no change made"), 1)
        << what;
    RemoveBoard(board);
  }
}

}  // namespace
}  // namespace e2e
