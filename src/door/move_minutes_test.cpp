// A move that a door left unfinished, settled by the node's next start:
// the door is a forked child that dies (EndChildAtOnce, running nothing
// more of its own) at a named step of its move, leaving the files as it
// had them.
#include "door/move_minutes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "accounts/account_file.h"
#include "accounts/move_record.h"
#include "door/deposit_withdraw.h"
#include "door/door_board_test_fixture.h"
#include "platform/testing_files.h"
#include "support/child_process.h"
#include "support/file_holder.h"
#include "support/host_files.h"
#include "support/host_users.h"

namespace {

namespace fs = std::filesystem;
namespace pt = platform::testing;

using Trigger = void (*)(std::string_view, pt::FileAction);

constexpr char kWorkFile[] = "NODE1/SFDOORS.$$$/00000001.001";

class UnfinishedMoveTest : public DoorBoardTest {
 protected:
  // A door that deposits 10 minutes and dies right after the first step of
  // `trigger`'s kind on the file `name`.
  void DepositDyingAt(Trigger trigger, const char* name) {
    const ChildEnd end = RunInChild([&](int) {
      trigger(name, [] { EndChildAtOnce(77); });
      pt::PushKeys("10\r");
      DepositTime();
    });
    ASSERT_TRUE(end.exited);
    ASSERT_EQ(end.exitCode, 77) << "the door did not die where it should";
  }
  std::string LastLogLine() const {
    const std::vector<std::string> lines = LogLines();
    return lines.empty() ? "" : lines.back();
  }
};

// The account holds the move, the new door file still waits: the board
// never saw it, and the next start takes the account change back.
TEST_F(UnfinishedMoveTest, ANewDoorFileStillWaitingIsUndone) {
  GiveBalance(30);
  const std::string door = Read("NODE1/SFDOORS.DAT");
  DepositDyingAt(pt::AfterWrite, "VORTAN.DAT");
  ASSERT_EQ(StoredBalance(), 40);
  ASSERT_TRUE(Exists(kWorkFile));
  SettleNodeMove();
  EXPECT_EQ(LastLogLine(), ".   Unfinished move undone: Jane Caller +10");
  EXPECT_EQ(StoredBalance(), 30);
  EXPECT_EQ(Read("NODE1/SFDOORS.DAT"), door);
  EXPECT_EQ(NodeRecordState(), MoveState::kNone);
  EXPECT_FALSE(Exists("NODE1/SFDOORS.$$$"));
  // Settled once: the next start finds nothing to do.
  const std::size_t logged = LogLines().size();
  SettleNodeMove();
  EXPECT_EQ(LogLines().size(), logged);
  EXPECT_EQ(StoredBalance(), 30);
}

// The rename was made: the board has the new line 16, the move stands.
TEST_F(UnfinishedMoveTest, ARenamedDoorFileStands) {
  GiveBalance(30);
  DepositDyingAt(pt::AfterRename, "00000001.001");
  ASSERT_EQ(ExtraSeconds(), -600);
  SettleNodeMove();
  EXPECT_EQ(LastLogLine(), ".   Unfinished move stands: Jane Caller +10");
  EXPECT_EQ(StoredBalance(), 40);
  EXPECT_EQ(ExtraSeconds(), -600);
  EXPECT_EQ(NodeRecordState(), MoveState::kNone);
}

// Killed between its record and its account write: nothing reached the
// account, the record is cleared without a word.
TEST_F(UnfinishedMoveTest, AMoveThatNeverReachedTheAccountIsCleared) {
  GiveBalance(30);
  DepositDyingAt(pt::AfterWrite, "VORTAN.001");
  ASSERT_EQ(NodeRecordState(), MoveState::kMoving);
  const std::size_t logged = LogLines().size();
  SettleNodeMove();
  EXPECT_EQ(LogLines().size(), logged);
  EXPECT_EQ(StoredBalance(), 30);
  EXPECT_EQ(NodeRecordState(), MoveState::kNone);
  EXPECT_FALSE(Exists(kWorkFile));
}

// Another node changed the caller's record since: the account holds
// neither image, so nothing tells whether this move is in it. Nothing is
// changed, the move is kept for the sysop, and the node's record is free
// for the next move.
TEST_F(UnfinishedMoveTest, ARecordAnotherNodeChangedSinceIsLeftAsItIs) {
  GiveBalance(30);
  DepositDyingAt(pt::AfterWrite, "VORTAN.DAT");
  ASSERT_EQ(AdjustAccountQuietly(5, kCallerName), 0);
  SettleNodeMove();
  EXPECT_EQ(LastLogLine(), ".   Unfinished move left as it is: Jane Caller +10");
  EXPECT_EQ(StoredBalance(), 45);
  const MoveRecord live = NodeRecord();
  EXPECT_EQ(live.state, MoveState::kNone);
  MoveRecordFile record;
  ASSERT_EQ(OpenMoveRecord("VORTAN.001", false, record), 0);
  ASSERT_EQ(record.left.size(), 1u);
  EXPECT_EQ(record.left[0].minutes, 10);
  EXPECT_EQ(record.left[0].name, kCallerName);
  CloseMoveRecord(record);
  // The node goes on: its next move gets a sequence of its own.
  pt::PushKeys("5\r");
  DepositTime();
  EXPECT_EQ(LastLogLine(), ".   Deposited 5 minutes");
  EXPECT_EQ(StoredBalance(), 50);
}

// VORTAN.DAT busy past the ten seconds: the record waits, and the node's
// next move settles it first, under its own open.
TEST_F(UnfinishedMoveTest, ABusyBankLeavesTheRecordForTheNextMove) {
  GiveBalance(30);
  DepositDyingAt(pt::AfterWrite, "VORTAN.DAT");
  {
    FileHolder holder = HoldFile("VORTAN.DAT", 0x12);
    ASSERT_EQ(holder.openResult, 0);
    const std::size_t logged = LogLines().size();
    SettleNodeMove();
    EXPECT_EQ(LogLines().size(), logged);
    EXPECT_EQ(NodeRecordState(), MoveState::kMoving);
    EXPECT_TRUE(Exists(kWorkFile));
    ReleaseFile(holder);
  }
  EXPECT_EQ(StoredBalance(), 40);
  Write("NODE1/SFDOORS.DAT", boardfiles::DoorFileText(CallerDoorValues()));
  pt::PushKeys("5\r");
  DepositTime();
  const std::vector<std::string> log = LogLines();
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[log.size() - 2], ".   Unfinished move undone: Jane Caller +10");
  EXPECT_EQ(log.back(), ".   Deposited 5 minutes");
  EXPECT_EQ(StoredBalance(), 35);
  EXPECT_EQ(NodeRecordState(), MoveState::kNone);
}

// A door that runs holds its node's record for the length of its move: the
// record is its own, and nothing settles it.
TEST_F(UnfinishedMoveTest, ALiveDoorsRecordIsNotTouched) {
  GiveBalance(30);
  DepositDyingAt(pt::AfterWrite, "VORTAN.DAT");
  const std::string record = Read("VORTAN.001");
  FileHolder holder = HoldFile("VORTAN.001", 0x02);
  ASSERT_EQ(holder.openResult, 0);
  const std::size_t logged = LogLines().size();
  SettleNodeMove();
  ReleaseFile(holder);
  EXPECT_EQ(LogLines().size(), logged);
  EXPECT_EQ(Read("VORTAN.001"), record);
  EXPECT_EQ(StoredBalance(), 40);
  EXPECT_TRUE(Exists(kWorkFile));
}

// Where the board's directory takes no file of the door's (something not
// its own under the working name), the door file is rewritten in place,
// which leaves no evidence: once the account holds the move, the next
// start leaves it as it is; before that, there is nothing to settle.
TEST_F(UnfinishedMoveTest, ADoorFileRewrittenInPlaceIsLeftAsItIs) {
  struct Case {
    Trigger trigger;
    const char* name;
    const char* logged;  // nullptr: nothing
    int32_t stored;
  } cases[] = {
      {pt::AfterWrite, "VORTAN.001", nullptr, 30},
      {pt::AfterWrite, "VORTAN.DAT", ".   Unfinished move left as it is: Jane Caller +10", 40},
      {pt::AfterWrite, "SFDOORS.DAT", ".   Unfinished move left as it is: Jane Caller +10", 40},
  };
  if (!RunsAsRoot()) GTEST_SKIP() << "a file of another user needs root";
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("died after writing ") + c.name);
    GiveBalance(30);
    fs::remove(HostPath("VORTAN.001"));
    fs::remove_all(HostPath("NODE1/SFDOORS.$$$"));
    Write("NODE1/SFDOORS.$$$", "another user's");
    ASSERT_TRUE(SetFileOwner(HostPath("NODE1/SFDOORS.$$$"), kOtherUser, kOtherGroup));
    Write("NODE1/SFDOORS.DAT", boardfiles::DoorFileText(CallerDoorValues()));
    DepositDyingAt(c.trigger, c.name);
    ASSERT_TRUE(NodeRecord().inPlace);
    const std::size_t logged = LogLines().size();
    SettleNodeMove();
    if (c.logged == nullptr) {
      EXPECT_EQ(LogLines().size(), logged);
    } else {
      EXPECT_EQ(LastLogLine(), c.logged);
    }
    EXPECT_EQ(StoredBalance(), c.stored);
    EXPECT_EQ(NodeRecordState(), MoveState::kNone);
    EXPECT_EQ(Read("NODE1/SFDOORS.$$$"), "another user's");
  }
}

}  // namespace
