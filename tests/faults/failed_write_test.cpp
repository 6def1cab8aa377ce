// Writes that fail: the door's process gets a file size limit (as a full
// disk would stop it) just below what a move of minutes writes. Where the
// door cannot go on, it ends with the run-time error exit and code 101, the
// file it was writing holds no part of what failed, and the exit steps
// close the caller's port, so the caller's end of the line sees the line
// end. The board's door file is written aside, so its failure is taken
// back instead.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/board_layout.h"
#include "boardfiles/host_files.h"
#include "door_texts.h"
#include "fault_support.h"

namespace faults {
namespace {

constexpr char kName[] = "FULL DISK";
constexpr int kMinutes = 60;

class FailedWrites : public ::testing::Test {
 protected:
  void SetUp() override { board = e2e::MakeBoard(); }
  void TearDown() override { e2e::RemoveBoard(board); }

  // Starts the door, limits its file sizes to `limit`, and deposits 5
  // minutes; gives what the caller saw from the menu key on.
  std::string DepositUnderLimit(e2e::DoorSession& door, uint64_t limit) {
    e2e::DoorSetup setup;
    setup.caller = e2e::RemoteCaller(board, kName, kMinutes);
    e2e::StartDoor(board, setup, door);
    e2e::ReadUntil(door, "Enter Option: ");
    LimitFileSize(door, limit);
    e2e::Type(door, "1");
    const std::string shown = e2e::ReadUntil(door, ") : ");
    if (shown.find(") : ") == std::string::npos) return shown;  // the log line failed first
    e2e::Type(door, "5\r");
    return shown + e2e::ReadUntil(door, "Enter Option: ");
  }

  // The door ended with the run-time error exit for a failed write, and its
  // exit steps hung the line up. The error line is looked for on the local
  // screen (a file, under the same limit) when `onScreen`.
  void ExpectWriteErrorExit(e2e::DoorSession& door, bool onScreen = true) {
    EXPECT_EQ(e2e::WaitForExit(door), 101);  // kDiskWriteError
    EXPECT_TRUE(door.lineEnded) << "the exit steps did not close the port";
    if (!onScreen) return;
    const std::string console = ConsoleText(board);
    const std::size_t at = console.rfind("Runtime error 101 at ");
    ASSERT_NE(at, std::string::npos) << console;
    EXPECT_EQ(console.substr(console.size() - 3), ".\r\n") << console.substr(at);
    EXPECT_EQ(console.find("\r\n", at), console.size() - 2) << "nothing follows the error line";
  }

  std::string Read(const std::string& path) { return boardfiles::ReadHostFile(path); }

  e2e::TestBoard board;
};

// A new caller's record would take VORTAN.DAT past the limit.
TEST_F(FailedWrites, NewAccountRecordPastTheLimit) {
  std::vector<e2e::AccountFileRecord> accounts;
  for (int i = 0; i < 20; ++i) accounts.push_back(Account("CALLER " + std::to_string(i), i));
  StoreAccounts(board, accounts);
  const std::string before = Read(board::AccountFile(board.root));
  e2e::DoorSession door;
  const std::string shown = DepositUnderLimit(door, before.size() + 30);
  EXPECT_EQ(shown, e2e::Chosen('1') + e2e::DepositHeader(60, 0, 55) + e2e::DepositPrompt(55) +
                       e2e::Echoed("5") + e2e::kAccountUpdated);
  ExpectWriteErrorExit(door);
  EXPECT_EQ(Read(board::AccountFile(board.root)), before) << "VORTAN.DAT changed";
  EXPECT_EQ(e2e::ExtraSeconds(board), 0);
  EXPECT_EQ(e2e::LogLines(board).back(), "        .   Deposit Requested");
}

// The log line of the deposit request would take the log past the limit:
// the host takes part of it, which the door must not leave behind.
TEST_F(FailedWrites, LogLinePastTheLimit) {
  const std::string older(4000, 'x');
  ASSERT_TRUE(boardfiles::WriteHostFile(board::DoorLogFile(board.root), older + "\r\n"));
  const std::string began =
      std::string("        ") + kName + " began VORTAN with 60 minutes left at 12:00:00\r\n";
  const std::string balance = "        .   0 minutes stored on database\r\n";
  const std::string logged = older + "\r\n" + began + balance;
  e2e::DoorSession door;
  const std::string shown = DepositUnderLimit(door, logged.size() + 10);
  EXPECT_EQ(shown, e2e::Chosen('1'));
  ExpectWriteErrorExit(door);
  EXPECT_EQ(Read(board::DoorLogFile(board.root)), logged) << "a part of a log line was left";
  EXPECT_FALSE(WaitForFile(BoardPath(board, "PRIVATE.LOG"), 0));
  EXPECT_EQ(e2e::ExtraSeconds(board), 0);
  EXPECT_FALSE(WaitForFile(board::AccountFile(board.root), 0));
}

// The new door file would be longer than the limit: the board keeps its
// old file, whole, the account is never touched, the caller is told, and
// the door goes on until the caller quits.
TEST_F(FailedWrites, BoardDoorFilePastTheLimit) {
  StoreAccounts(board, {Account(kName, 20)});
  e2e::DoorSession door;
  const std::string doorFile = board::NodeDoorFile(board.root, 1);
  e2e::DoorSetup setup;
  setup.caller = e2e::RemoteCaller(board, kName, kMinutes);
  e2e::StartDoor(board, setup, door);
  e2e::ReadUntil(door, "Enter Option: ");
  // Lines after the 16th, carried through, make the door file longer than
  // the log will be.
  std::string longer = Read(doorFile);
  for (int i = 0; i < 5; ++i) longer += std::string(70, 'x') + "\r\n";
  ASSERT_TRUE(boardfiles::WriteHostFile(doorFile, longer));
  const std::string before = Read(doorFile);
  // The limit falls inside the new door file (its line 16 grows from "0"
  // to "-300"); the log stays below it, with the lines still to come.
  const uint64_t limit = before.size();
  LimitFileSize(door, limit);
  e2e::Type(door, "1");
  e2e::ReadUntil(door, ") : ");
  ASSERT_LT(Read(board::DoorLogFile(board.root)).size() + 200, limit);
  e2e::Type(door, "5\r");
  const std::string shown = e2e::ReadUntil(door, "Enter Option: ");
  EXPECT_EQ(shown, e2e::Echoed("5") + e2e::kAccountUpdated +
                       "The board cannot take this change - nothing was changed.\r\n" +
                       e2e::Menu(kName, 20, 60));
  EXPECT_EQ(Read(doorFile), before) << "the board's door file is not the old one";
  const AccountFile accounts = ReadAccountFile(board);
  EXPECT_EQ(accounts.size, e2e::kAccountRecordSize);
  // The new door file is made before the account is touched.
  EXPECT_EQ(BalanceOf(accounts, kName), 20);
  EXPECT_EQ(e2e::ExtraSeconds(board), 0);
  e2e::Type(door, "q");
  EXPECT_EQ(e2e::ReadUntil(door, "One second please...\r\n"), e2e::kQuit);
  EXPECT_EQ(e2e::WaitForExit(door), 0);
  EXPECT_EQ(Read(doorFile), before) << "the board's door file changed at the exit";
}

}  // namespace
}  // namespace faults
