// The band of hours without withdrawals (/F and /T) at chosen times of day.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "account_file_bytes.h"
#include "board/board_layout.h"
#include "boardfiles/host_files.h"
#include "door_session.h"
#include "door_texts.h"

namespace e2e {
namespace {

// Shown twice in a row that expects it: above the menu's balance, and again between the chosen
// option and the withdrawal prompt.
const std::string kParmError = "AN ERROR OCCURRED IN THE PARM LIST\a\r\n";

// The caller passes the time ready padded, because the door's text differs by time of day: 9:30 in
// the morning has no leading blank, 18:00 is " 6:00:00 p.m.". The spelling "withdrawls" is part of
// the byte-for-byte match.
std::string Window(const std::string& now, const std::string& band) {
  return "It is currently " + now + "\r\nYou are unable to withdraw time now...\r\n"
         "This bank does not allow withdrawls from " + band + "\r\n\r\n";
}

// The notice and the refusal are separate fields because a parameter error also prints text above
// the balance, yet leaves withdrawals open.
struct WindowCase {
  const char* what;
  std::string switches;
  int hour;
  int minute;
  std::string shownBefore;  // what the menu shows before the balance
  bool barred;
};

// The switches count hours from 1, so /F=23 /T=2 bars 22:00 up to 1:59: 21:59 is still open and
// 0:15 is barred. Each row runs a whole call on a fresh board.
TEST(HoursWindow, WithdrawalsAreBarredInsideTheBandOnly) {
  const WindowCase cases[] = {
      {"a band past midnight, inside", "/F=23 /T=2", 0, 15,
       Window("0:15:00 a.m.", "10:00PM to 1:59AM"), true},
      {"a band past midnight, an hour before it", "/F=23 /T=2", 21, 59, "", false},
      {"a band past midnight, its last hour", "/F=23 /T=2", 1, 59,
       Window("1:59:00 a.m.", "10:00PM to 1:59AM"), true},
      {"an afternoon band", "/F=13 /T=14", 12, 30, Window("12:30:00 p.m.", "12:00PM to 1:59PM"),
       true},
      {"an afternoon band, after it", "/F=13 /T=14", 14, 0, "", false},
      {"every hour", "/F=1 /T=24", 9, 30, Window("9:30:00 a.m.", "0:00AM to 11:59PM"), true},
      {"the same hour twice: all day", "/F=5 /T=5", 18, 0, Window(" 6:00:00 p.m.", "4:00AM to 4:59AM"),
       true},
      {"only /F", "/F=8", 7, 30, kParmError, false},
      {"/F beyond 24 counts as not given", "/F=25 /T=2", 0, 30, kParmError, false},
      {"neither", "", 0, 30, "", false},
  };
  for (const WindowCase& c : cases) {
    SCOPED_TRACE(c.what);
    TestBoard board = MakeBoard();
    // The clock stands still because the notice prints seconds and the menu prints minutes left,
    // and both are compared exactly.
    board.clock = FrozenClockAt(board.root, c.hour, c.minute, 0);
    AccountFileRecord stored;
    stored.name = "JOHN SMITH";
    stored.balance = 30;
    ASSERT_TRUE(
        boardfiles::WriteHostFile(board::AccountFile(board.root), AccountFileBytes(stored)));
    DoorSetup setup;
    setup.caller = RemoteCaller(board, "JOHN SMITH", 60);
    setup.switches = c.switches;
    DoorSession door;
    StartDoor(board, setup, door);
    const std::string menu = Menu("JOHN SMITH", 30, 60, c.shownBefore);
    EXPECT_EQ(ReadUntil(door, "Enter Option: "), Greeting("JOHN SMITH") + menu);
    Type(door, "2");
    if (c.barred) {
      // A refusal moves nothing, so the very same menu text must come back.
      EXPECT_EQ(ReadUntil(door, "Enter Option: "), Chosen('2') + "\r\n" + menu);
    } else {
      // An open row expects either the parameter error or nothing above its balance; only the
      // error is repeated here.
      const std::string error = c.shownBefore == kParmError ? kParmError : "";
      EXPECT_EQ(ReadUntil(door, ") : "), Chosen('2') + error + WithdrawHeader(30) + WithdrawPrompt(30));
      Type(door, "5\r");
      // Five minutes move from the bank to the call: 30 - 5 = 25 saved, 60 + 5 = 65 left.
      EXPECT_EQ(ReadUntil(door, "Enter Option: "),
                Echoed("5") + kAccountUpdated + Menu("JOHN SMITH", 25, 65, c.shownBefore));
    }
    Type(door, "Q");
    EXPECT_EQ(WaitForExit(door), 0);
    EXPECT_EQ(ExtraSeconds(board), c.barred ? 0 : 300);
    const std::vector<std::string> log = LogLines(board);
    // Stops the test before log[2] and log[3] are read from a log that is too short.
    ASSERT_GE(log.size(), 4u);
    EXPECT_EQ(log[2], "        .   Withdrawl Requested");
    EXPECT_EQ(log[3], c.barred ? "        .   Withdrawl rejected due to /F /T"
                               : "        .   Withdrew 5 minutes");
    RemoveBoard(board);
  }
}

}  // namespace
}  // namespace e2e
