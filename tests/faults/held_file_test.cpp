// Another node, or the board, holding one of the door's files in a mode
// that conflicts with the door's open: for 3 seconds, which the door's
// retries ride out, and for 15, which outlast them and give each file's
// own outcome. The hold is another process opening the file through the
// platform's file layer.
//
// In `make test` the hold's time passes on the door's clock, which runs
// with real time and is moved on as well: a second of real time for the
// door to begin retrying, then the clock (the monotonic clock its retries
// count on among it) moved on by the rest. The soak runs hold for the
// seconds themselves.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "board/board_layout.h"
#include "boardfiles/host_files.h"
#include "door_texts.h"
#include "fault_support.h"

namespace faults {
namespace {

using e2e::Chosen;
using e2e::Echoed;
using e2e::Menu;

constexpr char kName[] = "HELD CALLER";
constexpr int kMinutes = 60;
constexpr int kBalance = 25;

struct HoldTime {
  int seconds;
  bool realTime;  // held for the seconds themselves, not on the door's clock
};

void PrintTo(const HoldTime& hold, std::ostream* out) {
  *out << hold.seconds << " s" << (hold.realTime ? " of real time" : " on the door's clock");
}

class HeldFiles : public ::testing::TestWithParam<HoldTime> {
 protected:
  void SetUp() override {
    board = e2e::MakeBoard();
    // The retries count time passing: a clock that runs, and that moves
    // the door's monotonic clock when the test moves it on.
    board.clock = e2e::ClockAt(board.root, 12, 0, 0, e2e::ClockMoves::kTimePassing);
    StoreAccounts(board, {Account("ANOTHER CALLER", 7), Account(kName, kBalance)});
  }
  void TearDown() override { e2e::RemoveBoard(board); }

  bool Outlasts() const { return GetParam().seconds > 10; }

  void Start(e2e::DoorSession& door) {
    e2e::DoorSetup setup;
    setup.caller = e2e::RemoteCaller(board, kName, kMinutes);
    e2e::StartDoor(board, setup, door);
  }

  // The hold lasts its seconds from now. On the door's clock, a long hold
  // also lasts until `gaveUp` tells that the door has given up (should the
  // door begin its retries only after the clock has moved, the clock moves
  // on until it has).
  void LetTheHoldLast(const std::function<bool()>& gaveUp) {
    if (GetParam().realTime) {
      SleepMs(GetParam().seconds * 1000);
      return;
    }
    SleepMs(1000);
    e2e::AdvanceClock(board.clock, GetParam().seconds - 1);
    for (int i = 0; Outlasts() && i < 100 && !gaveUp(); ++i) {
      SleepMs(500);
      if (!gaveUp()) e2e::AdvanceClock(board.clock, 5);
    }
  }

  // What tells that the door gave up: a line in its log, its end, a file.
  std::function<bool()> Logged(const std::string& text) const {
    return [this, text] { return LogHas(board, text); };
  }
  static std::function<bool()> Ended(const e2e::DoorSession& door) {
    return [&door] { return DoorEnded(door); };
  }
  static std::function<bool()> Exists(const std::string& path) {
    return [path] { return WaitForFile(path, 0); };
  }

  std::string Path(const char* relative) const { return BoardPath(board, relative); }

  // The caller's balance and the board's line 16 are as they were.
  void ExpectNothingChanged() {
    EXPECT_EQ(BalanceOf(ReadAccountFile(board), kName), kBalance);
    EXPECT_EQ(e2e::ExtraSeconds(board), 0);
  }

  // The caller deposited 5 minutes.
  void ExpectDeposited() {
    EXPECT_EQ(BalanceOf(ReadAccountFile(board), kName), kBalance + 5);
    EXPECT_EQ(e2e::ExtraSeconds(board), -300);
  }

  void Quit(e2e::DoorSession& door) {
    e2e::Type(door, "q");
    EXPECT_EQ(e2e::ReadUntil(door, "One second please...\r\n"), e2e::kQuit);
    EXPECT_EQ(e2e::WaitForExit(door), 0);
  }

  e2e::TestBoard board;
};

// The door file at start-up is opened once, never retried: any hold ends
// the door with the open's error, before the caller hears anything.
TEST_P(HeldFiles, DoorFileAtStartUpIsNotRetried) {
  // The board is still writing the file (StartDoor writes it whole: the
  // hold is a sharing mode, which only the platform's opens heed).
  ASSERT_TRUE(boardfiles::WriteHostFile(board::NodeDoorFile(board.root, 1), ""));
  HeldFile held;
  Hold(held, board::NodeDoorFile(board.root, 1), kWriteDenyAll);
  e2e::DoorSession door;
  Start(door);
  LetTheHoldLast(Ended(door));
  held.Release();
  EXPECT_EQ(e2e::WaitForExit(door), 0);
  EXPECT_EQ(e2e::Rest(door), "");
  EXPECT_EQ(ConsoleText(board),
            "Unable to find C:\\NODE1\\SFDOORS.DAT\r\n"
            "163: Unknown error occurred - save number! \r\n");
  EXPECT_TRUE(e2e::LogLines(board).empty());
}

// Another node's update holds VORTAN.DAT at the lookup: retried for ten
// seconds, then the caller is taken for a new one.
TEST_P(HeldFiles, AccountFileAtTheLookup) {
  HeldFile held;
  Hold(held, board::AccountFile(board.root), kCompatReadWrite);
  e2e::DoorSession door;
  Start(door);
  LetTheHoldLast(Logged(".   0 minutes stored on database"));
  if (Outlasts()) {
    EXPECT_EQ(e2e::ReadUntil(door, "Enter Option: "),
              e2e::Greeting(kName) + e2e::kNoAccountYet + Menu(kName, 0, kMinutes));
  }
  held.Release();
  if (!Outlasts()) {
    EXPECT_EQ(e2e::ReadUntil(door, "Enter Option: "),
              e2e::Greeting(kName) + Menu(kName, kBalance, kMinutes));
  }
  Quit(door);
  const std::vector<std::string> log = e2e::LogLines(board);
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[1], Outlasts() ? "        .   0 minutes stored on database"
                               : "        .   25 minutes stored on database");
  ExpectNothingChanged();
}

// Another node's lookup holds VORTAN.DAT at a deposit: retried for ten
// seconds, then the deposit is refused with nothing changed.
TEST_P(HeldFiles, AccountFileAtAMove) {
  e2e::DoorSession door;
  Start(door);
  e2e::ReadUntil(door, "Enter Option: ");
  e2e::Type(door, "1");
  e2e::ReadUntil(door, ") : ");
  HeldFile held;
  Hold(held, board::AccountFile(board.root), kReadDenyWrite);
  e2e::Type(door, "5\r");
  LetTheHoldLast(Logged(".   User file busy - no change made"));
  if (Outlasts()) {
    EXPECT_EQ(e2e::ReadUntil(door, "Enter Option: "),
              Echoed("5") + "\r\n\r\nThe bank is busy - nothing was changed.\r\n" +
                  Menu(kName, kBalance, kMinutes));
    ExpectNothingChanged();
  }
  held.Release();
  if (!Outlasts()) {
    EXPECT_EQ(e2e::ReadUntil(door, "Enter Option: "),
              Echoed("5") + e2e::kAccountUpdated + Menu(kName, kBalance + 5, kMinutes - 5));
    ExpectDeposited();
  }
  Quit(door);
  const std::vector<std::string> log = e2e::LogLines(board);
  ASSERT_GE(log.size(), 4u);
  EXPECT_EQ(log[3], Outlasts() ? "        .   User file busy - no change made"
                               : "        .   Deposited 5 minutes");
}

// The board holds its node or system file: retried for ten seconds, then
// the installation message on the local screen and an end with code 0.
TEST_P(HeldFiles, NodeAndSystemFiles) {
  struct File {
    std::string path;
    std::string dosName;
  };
  const File files[] = {
      {board::NodeDirectory(board.root, 1) + "/SFNODE.DAT", "C:\\NODE1\\SFNODE.DAT"},
      {board::SystemDirectory(board.root) + "/SFSYSTEM.DAT", "C:\\SF\\SFSYSTEM.DAT"},
  };
  for (const File& file : files) {
    SCOPED_TRACE(file.dosName);
    HeldFile held;
    Hold(held, file.path, kCompatReadWrite);
    e2e::DoorSession door;
    Start(door);
    LetTheHoldLast(Ended(door));
    if (Outlasts()) {
      EXPECT_EQ(e2e::WaitForExit(door), 0);
      EXPECT_EQ(e2e::Rest(door), e2e::GreetingUpToTheChecks(kName));
      EXPECT_TRUE(door.lineEnded) << "the exit steps close the port";
      const std::string console = ConsoleText(board);
      const std::string message = e2e::InstallProblem(file.dosName);
      ASSERT_GE(console.size(), message.size());
      EXPECT_EQ(console.substr(console.size() - message.size()), message);
      held.Release();
    } else {
      held.Release();
      EXPECT_EQ(e2e::ReadUntil(door, "Enter Option: "),
                e2e::Greeting(kName) + Menu(kName, kBalance, kMinutes));
      Quit(door);
    }
  }
}

// The board rewrites its event file at a withdrawal: retried for five
// seconds, then the record library's framed report and its code.
TEST_P(HeldFiles, EventFileAtAWithdrawal) {
  e2e::DoorSession door;
  Start(door);
  e2e::ReadUntil(door, "Enter Option: ");
  HeldFile held;
  Hold(held, board::NodeDirectory(board.root, 1) + "/SFEVENTS.DAT", kWriteDenyAll);
  e2e::Type(door, "2");
  LetTheHoldLast(Ended(door));
  if (Outlasts()) {
    EXPECT_EQ(e2e::WaitForExit(door), 5);  // kAccessDenied, the library's status
    EXPECT_EQ(e2e::Rest(door), Chosen('2'));
    EXPECT_TRUE(door.lineEnded) << "the exit steps close the port";
    const std::string report =
        "\r\n"
        "------- An Unexpected IOError Has Occurred -------\r\n"
        "\r\n"
        "     Attempted to Open C:\\NODE1\\SFEVENTS.DAT\r\n"
        "                (5) Access denied\r\n"
        "\r\n"
        "------- An Unexpected IOError Has Occurred -------\r\n"
        "\r\n";
    const std::string console = ConsoleText(board);
    ASSERT_GE(console.size(), report.size());
    EXPECT_EQ(console.substr(console.size() - report.size()), report);
    held.Release();
  } else {
    held.Release();
    EXPECT_EQ(e2e::ReadUntil(door, ") : "),
              Chosen('2') + e2e::WithdrawHeader(kBalance) + e2e::WithdrawPrompt(kBalance));
    e2e::Type(door, "0\r");  // nothing moves
    e2e::ReadUntil(door, "Enter Option: ");
    Quit(door);
  }
  ExpectNothingChanged();
}

// Another node appends to the log: each line is retried for ten seconds,
// then sent to C:\PRIVATE.LOG without its indent.
TEST_P(HeldFiles, ActivityLog) {
  const std::string log = board::DoorLogFile(board.root);
  const std::string fallback = Path("PRIVATE.LOG");
  ASSERT_TRUE(boardfiles::WriteHostFile(log, ""));
  HeldFile held;
  Hold(held, log, kCompatReadWrite);
  e2e::DoorSession door;
  Start(door);
  LetTheHoldLast(Exists(fallback));
  if (Outlasts()) {
    EXPECT_TRUE(WaitForFile(fallback, 30000));
  }
  held.Release();
  EXPECT_EQ(e2e::ReadUntil(door, "Enter Option: "),
            e2e::Greeting(kName) + Menu(kName, kBalance, kMinutes));
  Quit(door);
  const std::vector<std::string> lines = e2e::LogLines(board);
  const std::string began = std::string(kName) + " began VORTAN with 60 minutes left at 12:00:0";
  ASSERT_FALSE(lines.empty());
  if (Outlasts()) {
    const std::string moved = boardfiles::ReadHostFile(fallback);
    EXPECT_EQ(moved.substr(0, began.size()), began) << moved;
    EXPECT_EQ(moved.size(), began.size() + 3) << moved;  // the last digit, CR, LF
    EXPECT_EQ(lines.front(), "        .   25 minutes stored on database");
  } else {
    EXPECT_EQ(lines.front().substr(0, 8 + began.size()), "        " + began);
    EXPECT_FALSE(WaitForFile(fallback, 0));
  }
  EXPECT_EQ(lines.back(), "        .   Option Q selected with 60 minutes left");
}

// The board reads its door file while the caller deposits: the door's
// claim on it is retried for ten seconds, then the move is refused before
// anything changes.
TEST_P(HeldFiles, BoardDoorFileAtAMove) {
  e2e::DoorSession door;
  Start(door);
  e2e::ReadUntil(door, "Enter Option: ");
  e2e::Type(door, "1");
  e2e::ReadUntil(door, ") : ");
  HeldFile held;
  Hold(held, board::NodeDoorFile(board.root, 1), kReadDenyWrite);
  const std::vector<std::string> before = DoorFileLines(board);
  e2e::Type(door, "5\r");
  LetTheHoldLast(Logged(".   Board door file not writable - no change made"));
  if (Outlasts()) {
    EXPECT_EQ(e2e::ReadUntil(door, "Enter Option: "),
              Echoed("5") + e2e::kAccountUpdated +
                  "The board cannot take this change - nothing was changed.\r\n" +
                  Menu(kName, kBalance, kMinutes));
    ExpectNothingChanged();
    EXPECT_EQ(DoorFileLines(board), before);
  }
  held.Release();
  if (!Outlasts()) {
    EXPECT_EQ(e2e::ReadUntil(door, "Enter Option: "),
              Echoed("5") + e2e::kAccountUpdated + Menu(kName, kBalance + 5, kMinutes - 5));
    ExpectDeposited();
  }
  Quit(door);
  const std::vector<std::string> log = e2e::LogLines(board);
  ASSERT_GE(log.size(), 4u);
  EXPECT_EQ(log[3], Outlasts() ? "        .   Board door file not writable - no change made"
                               : "        .   Deposited 5 minutes");
}

std::string HoldName(const ::testing::TestParamInfo<HoldTime>& info) {
  return "Hold" + std::to_string(info.param.seconds) + "s";
}

INSTANTIATE_TEST_SUITE_P(OnTheDoorsClock, HeldFiles,
                         ::testing::Values(HoldTime{3, false}, HoldTime{15, false}), HoldName);
INSTANTIATE_TEST_SUITE_P(Soak, HeldFiles, ::testing::Values(HoldTime{3, true}, HoldTime{15, true}),
                         HoldName);

}  // namespace
}  // namespace faults
