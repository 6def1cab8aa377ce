// The node's record of a move in flight: its slot, byte for byte, a slot
// that is not whole, and the file's live move and the moves left.
#include "accounts/move_record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "accounts/account_dir_test_fixture.h"
#include "platform/dos_codes.h"

namespace {

MoveRecord AMove() {
  MoveRecord move;
  move.state = MoveState::kMoving;
  move.node = 7;
  move.sequence = 0x2A;
  move.minutes = -5;
  move.index = 3;
  AccountRecord before;
  before.Name = "JANE CALLER";
  before.Balance = 20;
  move.before = EncodeAccountRecord(before);
  AccountRecord after = before;
  after.Balance = 15;
  after.Hundredths = 42;
  move.after = EncodeAccountRecord(after);
  move.name = "Jane Caller";
  move.workDirectory = "/srv/bbs/NODE7/SFDOORS.$$$";
  return move;
}

TEST(MoveRecordTest, NamesTheRecordAndTheNewDoorFileByNodeAndSequence) {
  EXPECT_EQ(MoveRecordName(1), "VORTAN.001");
  EXPECT_EQ(MoveRecordName(255), "VORTAN.255");
  EXPECT_EQ(MoveRecordName(0), "VORTAN.000");
  EXPECT_EQ(WorkFileName(1, 1), "00000001.001");
  EXPECT_EQ(WorkFileName(AMove()), "0000002A.007");
  EXPECT_EQ(WorkFileName(255, 0xFFFFFFFF), "FFFFFFFF.255");
}

TEST(MoveRecordTest, ASlotComesBackWholeAndATornOneIsNoRecord) {
  const MoveRecord move = AMove();
  uint8_t slot[kMoveSlotSize];
  EncodeMoveSlot(move, slot);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(slot), 4), "VMOV");
  MoveRecord back;
  ASSERT_TRUE(DecodeMoveSlot(slot, back));
  EXPECT_EQ(back.state, move.state);
  EXPECT_EQ(back.node, 7);
  EXPECT_EQ(back.sequence, 0x2Au);
  EXPECT_EQ(back.minutes, -5);
  EXPECT_EQ(back.index, 3u);
  EXPECT_FALSE(back.appended);
  EXPECT_FALSE(back.inPlace);
  EXPECT_EQ(back.before, move.before);
  EXPECT_EQ(back.after, move.after);
  EXPECT_EQ(back.name, "Jane Caller");
  EXPECT_EQ(back.workDirectory, move.workDirectory);
  // Any byte changed, as a torn write would leave it, makes it no record.
  for (std::size_t at : {std::size_t{0}, std::size_t{5}, std::size_t{47 + 72}, std::size_t{200},
                         std::size_t{kMoveSlotSize - 1}}) {
    uint8_t torn[kMoveSlotSize];
    std::memcpy(torn, slot, sizeof torn);
    torn[at] ^= 0x10;
    EXPECT_FALSE(DecodeMoveSlot(torn, back)) << at;
  }
  uint8_t zeros[kMoveSlotSize] = {};
  EXPECT_FALSE(DecodeMoveSlot(zeros, back));
}

// The undo takes the minutes back out of the after-image and keeps its
// date and time.
TEST(MoveRecordTest, TheUndoImageIsTheAfterImageWithoutTheMove) {
  const MoveRecord move = AMove();
  const AccountRecord undo = DecodeAccountRecord(UndoImage(move));
  EXPECT_EQ(undo.Balance, 20);
  EXPECT_EQ(undo.Hundredths, 42);
  EXPECT_EQ(undo.Name, "JANE CALLER");
}

using MoveRecordFileTest = AccountDirTest;

// A record made by the first move, its live move cleared with its sequence
// kept, and moves left for the sysop added once each after it.
TEST_F(MoveRecordFileTest, TheLiveMoveIsWrittenInPlaceAndLeftMovesAfterIt) {
  MoveRecordFile f;
  EXPECT_EQ(OpenMoveRecord("VORTAN.007", false, f), platform::kFileNotFound);
  ASSERT_EQ(OpenMoveRecord("VORTAN.007", true, f), 0);
  EXPECT_EQ(f.slots, 0u);
  EXPECT_EQ(f.live.state, MoveState::kNone);
  WriteLiveMove(f, AMove(), true);
  AddLeftMove(f, AMove());
  AddLeftMove(f, AMove());
  ClearLiveMove(f, true);
  CloseMoveRecord(f);
  EXPECT_EQ(Read("VORTAN.007").size(), 2 * kMoveSlotSize);

  ASSERT_EQ(OpenMoveRecord("VORTAN.007", false, f), 0);
  EXPECT_EQ(f.live.state, MoveState::kNone);
  EXPECT_EQ(f.live.sequence, 0x2Au);
  EXPECT_EQ(f.lastSequence, 0x2Au);
  ASSERT_EQ(f.left.size(), 1u);
  EXPECT_EQ(f.left[0].state, MoveState::kLeft);
  EXPECT_EQ(f.left[0].minutes, -5);
  // A second open while this one holds it is refused: a door that runs.
  MoveRecordFile other;
  EXPECT_NE(OpenMoveRecord("VORTAN.007", false, other), 0);
  CloseMoveRecord(f);
}

}  // namespace
