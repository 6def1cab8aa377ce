// The ways a call ends and what each does to the line: time used up and
// three minutes without a key hang up (the modem sequence, then the line
// drops); carrier lost and Alt-F2 end at once, the line dropped without the
// modem sequence.
#include <gtest/gtest.h>
#include <poll.h>

#include <filesystem>
#include <string>
#include <vector>

#include "board/board_layout.h"
#include "door_session.h"
#include "door_texts.h"

namespace e2e {
namespace {

class Ending : public ::testing::TestWithParam<LineKind> {
 protected:
  void SetUp() override {
    board = MakeBoard();
    // These endings come from the clock running on, and from time passed
    // when the test moves it on.
    board.clock = ClockAt(board.root, 12, 0, 0, ClockMoves::kTimePassing);
  }
  void TearDown() override { RemoveBoard(board); }

  void Start(DoorSession& door, int minutes, bool consoleOnPty = false) {
    DoorSetup setup;
    setup.caller = RemoteCaller(board, "JOHN SMITH", minutes);
    setup.line = GetParam();
    setup.consoleOnPty = consoleOnPty;
    StartDoor(board, setup, door);
    ReadUntil(door, "Enter Option: ");
  }

  // After a hang-up: the modem was told to hang up, and on a socket the
  // line has dropped although the board still holds it.
  void ExpectHungUp(DoorSession& door, const std::string& after) {
    const std::size_t escape = after.find(kEscapeToModem);
    ASSERT_NE(escape, std::string::npos) << after;
    EXPECT_NE(after.find(kHangUpCommand, escape), std::string::npos) << after;
    if (GetParam() == LineKind::kSocket) {
      EXPECT_TRUE(door.lineEnded);
      EXPECT_FALSE(LineKeptForBoard(door));
    }
  }

  // The call ended without the modem sequence.
  void ExpectDroppedAtOnce(DoorSession& door) {
    const std::string after = Rest(door);
    EXPECT_EQ(after.find(kEscapeToModem), std::string::npos) << after;
    EXPECT_EQ(after.find(kHangUpCommand), std::string::npos) << after;
    if (GetParam() == LineKind::kSocket) {
      EXPECT_FALSE(LineKeptForBoard(door));
    }
  }

  // No move was made and the door logged no Q.
  void ExpectNothingChanged() {
    EXPECT_FALSE(std::filesystem::exists(board::AccountFile(board.root)));
    EXPECT_EQ(ExtraSeconds(board), 0);
    for (const std::string& line : LogLines(board)) {
      EXPECT_EQ(line.find("Option Q"), std::string::npos) << line;
    }
  }

  TestBoard board;
};

std::string ParamName(const ::testing::TestParamInfo<LineKind>& info) {
  return LineName(info.param);
}

TEST_P(Ending, TimeUsedUpHangsUp) {
  DoorSession door;
  Start(door, 2);
  AdvanceClock(board.clock, 120);
  EXPECT_EQ(ReadUntil(door, "\r\n\r\nYOU HAVE RUN OUT OF LOGON TIME!\r\n"),
            "\r\n\r\nYOU HAVE RUN OUT OF LOGON TIME!\r\n");
  EXPECT_EQ(WaitForExit(door), 0);
  ExpectHungUp(door, Rest(door));
  ExpectNothingChanged();
}

TEST_P(Ending, ThreeMinutesWithoutAKeyWarnAndThenHangUp) {
  DoorSession door;
  Start(door, 60);
  // The three minutes run from the moment the door starts to wait for the
  // key, just after the prompt has gone out. Should the door have begun to
  // wait only after the clock moved, the clock moves once more.
  poll(nullptr, 0, 500);
  AdvanceClock(board.clock, 121);
  if (!ComesWithin(door, "\a", 5000)) AdvanceClock(board.clock, 121);
  // Three bells, then the warning and the prompt the caller was at.
  EXPECT_EQ(ReadUntil(door, "Enter Option: "),
            "\a\a\a\r\nYou have another minute to execute a\r\n"
            "command or you will be logged off!\r\nEnter Option: ");
  AdvanceClock(board.clock, 60);
  EXPECT_EQ(ReadUntil(door, "3 minutes!\r\n\r\n"),
            "\r\n\r\nYou are being logged off! \r\nYou have not pressed a key for 3 minutes!\r\n\r\n");
  EXPECT_EQ(WaitForExit(door), 0);
  ExpectHungUp(door, Rest(door));
  ExpectNothingChanged();
}

TEST_P(Ending, AKeyStartsTheThreeMinutesAgain) {
  DoorSession door;
  Start(door, 60);
  AdvanceClock(board.clock, 100);
  Type(door, "1");
  ReadUntil(door, ") : ");
  AdvanceClock(board.clock, 100);  // 200 seconds since the menu, 100 since its key
  Type(door, "0\r");
  EXPECT_EQ(ReadUntil(door, "Enter Option: "), Echoed("0") + Menu("JOHN SMITH", 0, 57));
  Type(door, "Q");
  EXPECT_EQ(ReadUntil(door, "One second please...\r\n"), kQuit);
  EXPECT_EQ(WaitForExit(door), 0);
}

TEST_P(Ending, CarrierLostAtAPromptEndsTheDoor) {
  DoorSession door;
  Start(door, 60);
  Type(door, "1");
  ReadUntil(door, ") : ");
  Type(door, "12");
  ReadUntil(door, "12");
  DropCarrier(door);
  EXPECT_EQ(WaitForExit(door), 0);
  ExpectNothingChanged();
  const std::vector<std::string> log = LogLines(board);
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), "        .   Deposit Requested");
}

TEST_P(Ending, AltF2AtTheLocalKeyboardEndsTheDoorAndDropsTheLine) {
  DoorSession door;
  Start(door, 60, true);
  TypeLocally(door, "\x1b[1;3Q");
  EXPECT_EQ(WaitForExit(door), 0);
  ExpectDroppedAtOnce(door);
  ExpectNothingChanged();
}

INSTANTIATE_TEST_SUITE_P(Lines, Ending, ::testing::Values(LineKind::kSocket, LineKind::kPty),
                         ParamName);

}  // namespace
}  // namespace e2e
