// A caller who holds the door's output with XOFF in the middle of a
// withdrawal keeps the account from no other node: the same caller's call
// on a second node is greeted with the balance and deposits at once, and
// the held call goes on as before once the caller lets output flow.
//
// The door's clock stands still, so a held character waits until the test
// moves it on: each move of 16 seconds lets one character go, which then
// shows in the node's local screen transcript. That walks the held door to
// a chosen byte of its output and keeps it there.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "account_file_bytes.h"
#include "board/board_layout.h"
#include "boardfiles/host_files.h"
#include "door_session.h"
#include "door_texts.h"

namespace e2e {
namespace {

constexpr char kName[] = "HOLDING CALLER";
constexpr char kXoff = 0x13;
constexpr char kXon = 0x11;
constexpr int kMovesAtMost = 12;

using SteadyClock = std::chrono::steady_clock;

std::string Transcript(const TestBoard& board, int node) {
  return boardfiles::ReadHostFile(board::NodeConsoleFile(board.root, node));
}

// Moves the clock on, one held character at a time, until the node's
// transcript holds `text`: after each move it waits (up to three seconds)
// for the transcript to grow, and moves again only then.
bool WalkHeldOutputTo(TestBoard& board, int node, const std::string& text) {
  std::size_t shown = Transcript(board, node).size();
  for (int moves = 0; moves <= kMovesAtMost; ++moves) {
    const SteadyClock::time_point start = SteadyClock::now();
    while (SteadyClock::now() - start < std::chrono::seconds(3)) {
      const std::string now = Transcript(board, node);
      if (now.find(text) != std::string::npos) return true;
      if (now.size() > shown) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    shown = Transcript(board, node).size();
    AdvanceClock(board.clock, 16);
  }
  return Transcript(board, node).find(text) != std::string::npos;
}

TEST(HeldOutput, AnotherNodeIsServedWhileACallerHoldsTheBlankLinesOfAMove) {
  TestBoard board = MakeBoard(2);
  AccountFileRecord banked;
  banked.name = kName;
  banked.balance = 30;
  ASSERT_TRUE(
      boardfiles::WriteHostFile(board::AccountFile(board.root), AccountFileBytes(banked)));

  DoorSession held;
  DoorSetup first;
  first.node = 1;
  first.caller = RemoteCaller(board, kName, 60);
  StartDoor(board, first, held);
  ReadUntil(held, "Enter Option: ");
  Type(held, "2");
  ASSERT_NE(ReadUntil(held, WithdrawPrompt(30)).find(WithdrawPrompt(30)), std::string::npos);
  // XOFF, then ENTER: the echo of the answer is held, and after it the
  // blank lines of the account update. The door is walked to the second
  // of them, with the first shown locally.
  Type(held, std::string(1, kXoff) + "\r");
  ASSERT_TRUE(WalkHeldOutputTo(board, 1, "(ENTER = 30) : " + Echoed("30") + "\r"))
      << Transcript(board, 1);

  DoorSession other;
  DoorSetup second;
  second.node = 2;
  second.caller = RemoteCaller(board, kName, 60);
  StartDoor(board, second, other);
  const std::string greeting = ReadUntil(other, "Enter Option: ");
  EXPECT_EQ(greeting.find(kNoAccountYet), std::string::npos) << greeting;
  EXPECT_NE(greeting.find(std::string(kName) + " has 30 minutes saved"), std::string::npos)
      << greeting;
  Type(other, "1");
  ReadUntil(other, ") : ");
  Type(other, "5\r");
  const std::string deposited = ReadUntil(other, "Enter Option: ");
  const std::string depositMoved = Echoed("5") + kAccountUpdated;
  EXPECT_EQ(deposited.substr(0, depositMoved.size()), depositMoved) << deposited;
  EXPECT_NE(deposited.find(std::string(kName) + " has 35 minutes saved"), std::string::npos)
      << deposited;
  Type(other, "Q");
  EXPECT_EQ(WaitForExit(other), 0);

  // Output flows again: the held call gets every byte and its move.
  Type(held, std::string(1, kXon));
  const std::string after = ReadUntil(held, "Enter Option: ");
  const std::string withdrawalMoved = Echoed("30") + kAccountUpdated;
  EXPECT_EQ(after.substr(0, withdrawalMoved.size()), withdrawalMoved) << after;
  EXPECT_NE(after.find(std::string(kName) + " has 0 minutes saved"), std::string::npos) << after;
  Type(held, "Q");
  EXPECT_EQ(WaitForExit(held), 0);

  const std::vector<AccountFileRecord> stored =
      ParseAccounts(boardfiles::ReadHostFile(board::AccountFile(board.root)));
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].balance, 5);
  EXPECT_EQ(ExtraSeconds(board, 1), 1800);
  EXPECT_EQ(ExtraSeconds(board, 2), -300);
  RemoveBoard(board);
}

}  // namespace
}  // namespace e2e
