// check and check --repair on the nodes' records of moves in flight: each
// is reported (exit 4), --repair settles those no door holds as the node's
// next door would, and moves left for the sysop stay reported.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "accounts/move_record.h"
#include "admin/admin_test_fixture.h"
#include "support/file_holder.h"
#include "support/host_files.h"

namespace {

class MoveRecordsCheckTest : public AdminTest {
 protected:
  // A deposit of 5 by JANE on node 1 that a door left after writing the
  // account (record 1 of VORTAN.DAT), its new door file still waiting
  // when `waiting`.
  MoveRecord LeftByADeadDoor(bool waiting) {
    const AccountRecord before = FixedTimeAccount("JANE", 20);
    AccountRecord after = before;
    after.Balance = 25;
    after.Hundredths = 7;
    WriteAccounts({FixedTimeAccount("ANN", 3), after});
    MakeDirectory("NODE1");
    EXPECT_TRUE(MakeDirectoryOfMode(HostPath("NODE1/SFDOORS.$$$"), 0700));
    if (waiting) Write("NODE1/SFDOORS.$$$/00000001.001", "the new door file");
    MoveRecord move;
    move.state = MoveState::kMoving;
    move.node = 1;
    move.sequence = 1;
    move.minutes = 5;
    move.index = 1;
    move.before = EncodeAccountRecord(before);
    move.after = EncodeAccountRecord(after);
    move.name = "JANE";
    move.workDirectory = HostPath("NODE1/SFDOORS.$$$");
    WriteRecord("VORTAN.001", {move});
    return move;
  }

  void WriteRecord(std::string_view name, const std::vector<MoveRecord>& slots) {
    std::string bytes;
    for (const MoveRecord& slot : slots) {
      uint8_t encoded[kMoveSlotSize];
      EncodeMoveSlot(slot, encoded);
      bytes.append(reinterpret_cast<const char*>(encoded), kMoveSlotSize);
    }
    Write(name, bytes);
  }

  MoveState LiveState() const {
    MoveRecord live;
    const std::string bytes = Read("VORTAN.001");
    if (!DecodeMoveSlot(reinterpret_cast<const uint8_t*>(bytes.data()), live)) return MoveState::kNone;
    return live.state;
  }
};

TEST_F(MoveRecordsCheckTest, AMoveInFlightIsReportedAndRepairedAsTheNextDoorWould) {
  LeftByADeadDoor(true);
  const std::string bank = Read("VORTAN.DAT");
  AdminRun run = Run({"--log", "VORTAN.LOG", "check"});
  EXPECT_EQ(run.code, 4) << run.err;
  EXPECT_NE(run.out.find("found: node 1 (VORTAN.001): a move in flight, JANE +5 (record 1): "
                         "the board never took it: settling undoes it\n1 fault\n"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(Read("VORTAN.DAT"), bank);
  EXPECT_EQ(LiveState(), MoveState::kMoving);

  run = Run({"--log", "VORTAN.LOG", "check", "--repair"});
  EXPECT_EQ(run.code, 0) << run.out;
  EXPECT_NE(run.out.find("repaired: node 1 (VORTAN.001): Unfinished move undone: JANE +5\n"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(ReadAccounts().at(1).Balance, 20);
  EXPECT_EQ(LiveState(), MoveState::kNone);
  EXPECT_FALSE(Exists("NODE1/SFDOORS.$$$"));
  EXPECT_EQ(LogLines(), std::vector<std::string>{LogStart() +
                                                 "node 1 (VORTAN.001): Unfinished move undone: JANE +5"});
  run = Run({"check"});
  EXPECT_EQ(run.code, 0) << run.out;
}

TEST_F(MoveRecordsCheckTest, AMoveTheBoardTookStandsAtTheRepair) {
  LeftByADeadDoor(false);
  AdminRun run = Run({"check"});
  EXPECT_NE(run.out.find("the board took it: it stands\n"), std::string::npos) << run.out;
  run = Run({"check", "--repair"});
  EXPECT_EQ(run.code, 0) << run.out;
  EXPECT_NE(run.out.find("repaired: node 1 (VORTAN.001): Unfinished move stands: JANE +5\n"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(ReadAccounts().at(1).Balance, 25);
}

// A record a door holds is that door's; check names it and leaves it.
TEST_F(MoveRecordsCheckTest, ARecordADoorHoldsIsLeftToIt) {
  LeftByADeadDoor(true);
  const std::string record = Read("VORTAN.001");
  FileHolder door = HoldFile("VORTAN.001", 0x02);
  ASSERT_EQ(door.openResult, 0);
  const AdminRun run = Run({"check", "--repair"});
  ReleaseFile(door);
  EXPECT_EQ(run.code, 0) << run.out;
  EXPECT_NE(run.out.find("node 1 (VORTAN.001): held by a door that runs; its move is its own\n"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(Read("VORTAN.001"), record);
  EXPECT_EQ(ReadAccounts().at(1).Balance, 25);
}

// Where nothing tells (another node changed the account since), --repair
// changes nothing and the move is kept for the sysop, reported until the
// record goes.
TEST_F(MoveRecordsCheckTest, AMoveNothingDecidesIsLeftForTheSysop) {
  MoveRecord move = LeftByADeadDoor(true);
  AccountRecord changed = FixedTimeAccount("JANE", 40);
  WriteAccounts({FixedTimeAccount("ANN", 3), changed});
  AdminRun run = Run({"--log", "VORTAN.LOG", "check", "--repair"});
  EXPECT_EQ(run.code, 4) << run.out;
  EXPECT_NE(run.out.find("repaired: node 1 (VORTAN.001): Unfinished move left as it is: JANE +5\n"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(ReadAccounts().at(1).Balance, 40);
  run = Run({"check"});
  EXPECT_EQ(run.code, 4);
  EXPECT_NE(run.out.find("found: node 1 (VORTAN.001): a move left for the sysop, JANE +5 "
                         "(record 1)\n1 fault\n"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(LiveState(), MoveState::kNone);
}

}  // namespace
