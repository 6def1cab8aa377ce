// Files the door may read but not write: VORTAN.DAT, the board's door
// file and the log. The door goes on without writing them and changes
// nothing it cannot change whole. A read-only file answers an open as a
// busy one does (access denied, 5), so VORTAN.DAT and the door file are
// tried for their ten seconds first, which the tests pass by moving the
// door's clock (its monotonic clock with it) on; the log retries sharing
// conflicts only and sends its lines to the fallback at once.
//
// Read-only is the file system's immutable flag when the tests run as
// root, whom permissions do not stop; otherwise a file without write
// permission.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/board_layout.h"
#include "boardfiles/host_files.h"
#include "door_texts.h"
#include "fault_support.h"

namespace faults {
namespace {

using e2e::Echoed;
using e2e::Menu;

constexpr char kName[] = "READ ONLY";
constexpr int kMinutes = 60;
constexpr int kBalance = 20;

class ReadOnlyFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    board = e2e::MakeBoard();
    StoreAccounts(board, {Account(kName, kBalance)});
  }
  void TearDown() override {
    for (const std::string& path : frozen_) MakeWritable(path);
    e2e::RemoveBoard(board);
  }

  void Freeze(const std::string& path) {
    frozen_.push_back(path);
    ASSERT_TRUE(MakeReadOnly(path)) << "cannot make " << path << " read-only";
  }

  // Starts the call and deposits 5 minutes; with a `refusal` to log, the
  // door's clock is moved past the retries. Gives what the deposit showed
  // from its Enter to the next menu.
  std::string Deposit(e2e::DoorSession& door, const std::string& refusal,
                      bool freezeDoorFile = false) {
    const bool retried = !refusal.empty();
    // The retries count time passing: then the clock runs, and moving it
    // on moves the door's monotonic clock too.
    if (retried) board.clock = e2e::ClockAt(board.root, 12, 0, 0, e2e::ClockMoves::kTimePassing);
    e2e::DoorSetup setup;
    setup.caller = e2e::RemoteCaller(board, kName, kMinutes);
    e2e::StartDoor(board, setup, door);
    if (freezeDoorFile) Freeze(board::NodeDoorFile(board.root, 1));  // as the board wrote it
    EXPECT_EQ(e2e::ReadUntil(door, "Enter Option: "),
              e2e::Greeting(kName) + Menu(kName, kBalance, kMinutes));
    e2e::Type(door, "1");
    e2e::ReadUntil(door, ") : ");
    e2e::Type(door, "5\r");
    // The clock moves on until the door has given up (and, should the door
    // begin its retries only after a move, again).
    for (int i = 0; retried && i < 100 && !LogHas(board, refusal); ++i) {
      SleepMs(i == 0 ? 1000 : 500);
      if (!LogHas(board, refusal)) e2e::AdvanceClock(board.clock, 11);
    }
    return e2e::ReadUntil(door, "Enter Option: ");
  }

  void Quit(e2e::DoorSession& door) {
    e2e::Type(door, "q");
    EXPECT_EQ(e2e::ReadUntil(door, "One second please...\r\n"), e2e::kQuit);
    EXPECT_EQ(e2e::WaitForExit(door), 0);
  }

  e2e::TestBoard board;

 private:
  std::vector<std::string> frozen_;
};

TEST_F(ReadOnlyFiles, AccountFileRefusesTheMoveAndChangesNothing) {
  const std::string accounts = board::AccountFile(board.root);
  Freeze(accounts);
  const std::string before = boardfiles::ReadHostFile(accounts);
  e2e::DoorSession door;
  EXPECT_EQ(Deposit(door, ".   User file not opened - no change made"),
            Echoed("5") + "\r\n\r\nThe bank cannot be reached - nothing was changed.\r\n" +
                Menu(kName, kBalance, kMinutes));
  Quit(door);
  EXPECT_EQ(boardfiles::ReadHostFile(accounts), before);
  EXPECT_EQ(e2e::ExtraSeconds(board), 0);
  const std::vector<std::string> log = e2e::LogLines(board);
  ASSERT_EQ(log.size(), 5u);
  EXPECT_EQ(log[3], "        .   User file not opened - no change made");
}

TEST_F(ReadOnlyFiles, BoardDoorFileRefusesTheMoveAndChangesNothing) {
  e2e::DoorSession door;
  const std::string shown =
      Deposit(door, ".   Board door file not writable - no change made", true);
  const std::vector<std::string> lines = DoorFileLines(board);
  EXPECT_EQ(shown, Echoed("5") + e2e::kAccountUpdated +
                       "The board cannot take this change - nothing was changed.\r\n" +
                       Menu(kName, kBalance, kMinutes));
  Quit(door);
  EXPECT_EQ(DoorFileLines(board), lines);
  EXPECT_EQ(e2e::ExtraSeconds(board), 0);
  EXPECT_EQ(BalanceOf(ReadAccountFile(board), kName), kBalance);
  const std::vector<std::string> log = e2e::LogLines(board);
  ASSERT_EQ(log.size(), 5u);
  EXPECT_EQ(log[3], "        .   Board door file not writable - no change made");
}

// Every line goes to C:\PRIVATE.LOG, without its indent, and the moves
// still happen.
TEST_F(ReadOnlyFiles, LogLinesGoToTheFallback) {
  const std::string log = board::DoorLogFile(board.root);
  ASSERT_TRUE(boardfiles::WriteHostFile(log, "        an older line\r\n"));
  Freeze(log);
  e2e::DoorSession door;
  EXPECT_EQ(Deposit(door, ""),
            Echoed("5") + e2e::kAccountUpdated + Menu(kName, kBalance + 5, kMinutes - 5));
  Quit(door);
  EXPECT_EQ(boardfiles::ReadHostFile(log), "        an older line\r\n");
  EXPECT_EQ(boardfiles::ReadHostFile(BoardPath(board, "PRIVATE.LOG")),
            std::string(kName) +
                " began VORTAN with 60 minutes left at 12:00:00\r\n"
                ".   20 minutes stored on database\r\n"
                ".   Deposit Requested\r\n"
                ".   Deposited 5 minutes\r\n"
                ".   Option Q selected with 55 minutes left\r\n");
  EXPECT_EQ(BalanceOf(ReadAccountFile(board), kName), kBalance + 5);
  EXPECT_EQ(e2e::ExtraSeconds(board), -300);
}

}  // namespace
}  // namespace faults
