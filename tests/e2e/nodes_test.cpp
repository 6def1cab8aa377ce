// Eight nodes at once against one account file that none of them finds at
// first: four calls of one caller and four of four others, every door
// moving minutes round after round, all doors typed to together.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "account_file_bytes.h"
#include "board/board_layout.h"
#include "boardfiles/host_files.h"
#include "door_session.h"
#include "door_texts.h"

namespace e2e {
namespace {

constexpr int kDoors = 8;
constexpr int kRounds = 12;
constexpr int kSharedCalls = 4;

// The one caller on four nodes, written as four boards might write it.
const char* const kNames[kDoors] = {"SHARED CALLER", " shared caller", "Shared Caller ",
                                    "SHARED CALLER", "CALLER FIVE",    "CALLER SIX",
                                    "CALLER SEVEN",  "CALLER EIGHT"};

std::string Normalised(std::string name) {
  name.erase(0, name.find_first_not_of(' '));
  name.erase(name.find_last_not_of(' ') + 1);
  for (char& c : name) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return name;
}

bool Refused(const std::string& text) {
  return text.find("nothing was changed") != std::string::npos ||
         text.find("differ by") != std::string::npos;
}

// The lines one door may write; anything else in the log is a torn line.
bool KnownLogLine(const std::string& line) {
  static const std::vector<std::string> kForms = {
      " began VORTAN with ", ".   0 minutes stored on database", ".   Deposit Requested",
      ".   Deposited ", ".   Withdrawl Requested", ".   Withdrew ", ".   Creating a user file",
      ".   Option Q selected with ", ".   User file busy - no change made"};
  if (line.rfind("        ", 0) != 0) return false;
  for (const std::string& form : kForms) {
    if (line.find(form) != std::string::npos) return true;
  }
  return false;
}

TEST(Nodes, EightDoorsAtOnceKeepEveryMoveWhole) {
  TestBoard board = MakeBoard(kDoors);
  board.clock = ClockAt(board.root, 12, 0, 0);
  std::vector<DoorSession> doors(kDoors);
  for (int i = 0; i < kDoors; ++i) {
    DoorSetup setup;
    setup.node = i + 1;
    setup.caller = RemoteCaller(board, kNames[i], 600);
    setup.switches = "/M=100000";
    StartDoor(board, setup, doors[i]);
  }
  // The barrier: every door has greeted its caller and waits at its menu
  // before any caller moves a minute.
  for (DoorSession& door : doors) {
    const std::string greeting = ReadUntil(door, "Enter Option: ");
    ASSERT_NE(greeting.find(kNoAccountYet), std::string::npos) << greeting;
  }
  for (DoorSession& door : doors) ASSERT_FALSE(door.exited);

  int net[kDoors] = {};
  std::multiset<std::string> deposited, withdrew;
  int depositRequests = 0, withdrawalRequests = 0;
  for (int round = 0; round < kRounds; ++round) {
    const bool deposit = round % 2 == 0;
    int amount[kDoors];
    for (int i = 0; i < kDoors; ++i) {
      amount[i] = deposit ? 1 + (i + round) % 5 : std::min(net[i], 1 + (i + round) % 3);
      Type(doors[i], deposit ? "1" : "2");
    }
    // With nothing to withdraw the door asks nothing (a deposit before was
    // refused); the others are all asked, and answered at once, so that the
    // updates meet at the file.
    for (int i = 0; i < kDoors; ++i) {
      const std::string asked = ReadUntil(doors[i], amount[i] > 0 ? ") : " : "Enter Option: ");
      ASSERT_NE(asked.find(amount[i] > 0 ? "ENTER = " : "Enter Option: "), std::string::npos) << asked;
    }
    for (int i = 0; i < kDoors; ++i) {
      if (amount[i] > 0) Type(doors[i], std::to_string(amount[i]) + "\r");
    }
    for (int i = 0; i < kDoors; ++i) {
      if (amount[i] == 0) continue;
      const std::string text = ReadUntil(doors[i], "Enter Option: ");
      ASSERT_NE(text.find("Enter Option: "), std::string::npos) << text;
      if (!Refused(text)) {
        net[i] += deposit ? amount[i] : -amount[i];
        (deposit ? deposited : withdrew)
            .insert((deposit ? "        .   Deposited " : "        .   Withdrew ") +
                    std::to_string(amount[i]) + " minutes");
      }
      EXPECT_NE(text.find(" has " + std::to_string(net[i]) + " minutes saved"), std::string::npos)
          << text;
    }
    (deposit ? depositRequests : withdrawalRequests) += kDoors;
  }
  // Every call is still on: the calls overlap from the first move to the last.
  for (DoorSession& door : doors) ASSERT_FALSE(door.exited);
  for (DoorSession& door : doors) Type(door, "Q");
  for (DoorSession& door : doors) EXPECT_EQ(WaitForExit(door), 0);

  const std::string bytes = boardfiles::ReadHostFile(board::AccountFile(board.root));
  EXPECT_EQ(bytes.size() % kAccountRecordSize, 0u);
  std::map<std::string, int> balances;
  for (const AccountFileRecord& account : ParseAccounts(bytes)) {
    EXPECT_EQ(balances.count(Normalised(account.name)), 0u) << "doubled: " << account.name;
    balances[Normalised(account.name)] = account.balance;
  }
  std::map<std::string, int> expected;
  for (int i = 0; i < kDoors; ++i) expected[Normalised(kNames[i])] += net[i];
  EXPECT_EQ(balances, expected);

  const std::vector<std::string> log = LogLines(board);
  std::multiset<std::string> loggedDeposits, loggedWithdrawals;
  int began = 0, requestedDeposits = 0, requestedWithdrawals = 0, created = 0;
  std::size_t lastStart = 0, firstQuit = log.size();
  for (std::size_t n = 0; n < log.size(); ++n) {
    const std::string& line = log[n];
    EXPECT_TRUE(KnownLogLine(line)) << "line " << n << ": " << line;
    if (line.find(" began VORTAN with ") != std::string::npos) ++began, lastStart = n;
    if (line.find("Option Q selected") != std::string::npos) firstQuit = std::min(firstQuit, n);
    if (line == "        .   Deposit Requested") ++requestedDeposits;
    if (line == "        .   Withdrawl Requested") ++requestedWithdrawals;
    if (line == "        .   Creating a user file") ++created;
    if (line.find(".   Deposited ") != std::string::npos) loggedDeposits.insert(line);
    if (line.find(".   Withdrew ") != std::string::npos) loggedWithdrawals.insert(line);
  }
  EXPECT_EQ(began, kDoors);
  EXPECT_LT(lastStart, firstQuit) << "every call began before any ended";
  EXPECT_EQ(requestedDeposits, depositRequests);
  EXPECT_EQ(requestedWithdrawals, withdrawalRequests);
  EXPECT_GE(created, 1);
  EXPECT_EQ(loggedDeposits, deposited);
  EXPECT_EQ(loggedWithdrawals, withdrew);
  RemoveBoard(board);
}

}  // namespace
}  // namespace e2e
