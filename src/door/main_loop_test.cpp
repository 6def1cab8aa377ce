// The whole door on the test platform: the start-up order, the greeting
// and the lookup, the menu loop and the normal end, locally and over a
// scripted line on COM1.
#include "door/main_loop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "accounts/account_listing.h"
#include "boardfiles/board_records.h"
#include "boardfiles/door_file.h"
#include "boardfiles/host_files.h"
#include "caller/status_line.h"
#include "door/door_board_test_fixture.h"
#include "platform/clock.h"
#include "platform/testing.h"
#include "platform/testing_line.h"

namespace {

namespace pt = platform::testing;

// The line end after the "Checking" line is the one RunCall sends after the board checks, which
// print nothing with the files set up here.
constexpr char kGreeting[] =
    "\r\n"
    "VORTAN Time Bank Door - Version 3.1\r\n"
    "Checking to see if Jane Caller has any time deposited ...\r\n"
    "\r\n"
    "\r\n\r\n";  // the lookup's
constexpr char kWelcome[] = "\r\nWelcome to VORTAN - we note you have no account with us...\r\n\r\n";
// Names the log and the door file, the two things StartModules cannot get past without. The
// leading blank lets further switches be added at either end.
constexpr char kTail[] = " /LOG=C:\\VORTAN.LOG /DAT=C:\\NODE1\\SFDOORS.DAT";

// One whole pass of ShowMainMenu, from its first line end to the three after the echo, so that
// passes can be joined with +. The key is given as echoed: upper-case for a letter, a bare
// carriage return for ENTER.
std::string Menu(const std::string& name, int balance, int left, char key) {
  return "\r\n" + name + " has " + std::to_string(balance) + " minutes saved in the bank...\r\n" +
         "You have " + std::to_string(left) + " minutes left\r\n" + kMenuOptions +
         "Enter Option: " + key + "\r\n\r\n\r\n";
}

// Builds a small board on disk and runs the complete door against it. A test changes values_
// first, then calls Run, and afterwards looks at the output, the log and the files left behind.
class MainLoopTest : public BoardDirTest {
 protected:
  // The node record points to the SYSTEM directory, where the system record is placed. The node's
  // door file is left to Run.
  void SetUp() override {
    BoardDirTest::SetUp();
    values_ = CallerDoorValues();
    Write("NODE1/SFNODE.DAT", boardfiles::NodeRecord("C:\\SYSTEM\\"));
    Write("SYSTEM/SFSYSTEM.DAT", boardfiles::SystemRecord());
    Write("NODE1/SFEVENTS.DAT", "");
  }

  // Runs the door with `tail` and the caller typing each of `keys` once
  // the door waits for it; gives the exit code.
  int Run(std::string tail, std::vector<std::string> keys) {
    // Written only now, so that a test's changes to values_ reach the door.
    Write("NODE1/SFDOORS.DAT", boardfiles::DoorFileText(values_));
    pt::SetCommandTail(tail);
    // The timed actions keep pointers to these strings, so they must live in the fixture and stay
    // unchanged until the run has ended.
    keys_ = std::move(keys);
    const uint64_t now = platform::MonotonicMs();
    for (std::size_t i = 0; i < keys_.size(); ++i) {
      // Each entry comes a second after the one before it: the first at 1000 ms from now, the
      // third at 3000 ms.
      pt::AtMs(now + 1000 * (i + 1), PushKeysAction, &keys_[i]);
    }
    // DoorMain does not return, so its end of the program is caught here and turned into the exit
    // code.
    return ExitCodeOf([] { DoorMain(); });
  }

  std::vector<std::string> LogLines() const { return LogLinesOf(Read("VORTAN.LOG")); }

  // Reads the seconds back from the file on disk, so it shows what the run really stored there.
  // Time put into the bank counts as negative.
  int64_t ExtraSeconds(std::string_view doorFile = "NODE1/SFDOORS.DAT") const {
    return ExtraSecondsIn(Read(doorFile));
  }

  boardfiles::CallerValues values_;
  std::vector<std::string> keys_;
};

// ENTER at the amount prompt takes the offered 60 minutes, which moves the balance from 0 to 60
// and the time left from 100 to 40.
TEST_F(MainLoopTest, ANewCallerDepositsAndQuits) {
  EXPECT_EQ(Run(kTail, {"1", "\r", "q"}), 0);
  EXPECT_EQ(pt::TakeConsoleOutput(),
            std::string(kGreeting) + kWelcome + Menu("Jane Caller", 0, 100, '1') +
                "This board has set a maximum bank account limit at 60 minutes.\r\n"
                "You currently have 0 minutes stored on database\r\n"
                "You are able to store a maximum of 60 minutes...\r\n\r\n"
                "Specify the number of minutes to deposit (ENTER = 60) : 60\n\r\r\n\r\n" +
                Menu("Jane Caller", 60, 40, 'Q') + "One second please...\r\n");
  EXPECT_EQ(LogLines(), (std::vector<std::string>{
                            "Jane Caller began VORTAN with 100 minutes left at 12:00:00",
                            ".   0 minutes stored on database",
                            ".   Deposit Requested",
                            ".   Creating a user file",
                            ".   Deposited 60 minutes",
                            ".   Option Q selected with 40 minutes left",
                        }));
  // 60 minutes of 60 seconds were taken from the caller's time.
  EXPECT_EQ(ExtraSeconds(), -3600);
  // The file is exactly one record long, so the deposit added a single account.
  EXPECT_EQ(Read("VORTAN.DAT").size(), kAccountRecordSize);
  EXPECT_EQ(StatusLabel, " Jane Caller ");
  EXPECT_EQ(StatusTitle, " VORTAN Door from Rolf Kestrel ");
}

TEST_F(MainLoopTest, AReturningCallerIsFoundWhateverTheCaseAndBlanks) {
  // The stored name has two leading blanks and capitals, while the door file says "Jane Caller".
  Write("VORTAN.DAT", RecordBytes(FixedTimeAccount("  JANE CALLER", 30)));
  EXPECT_EQ(Run(kTail, {"2", "10\r", "\r", "Q"}), 0);
  const std::string out = pt::TakeConsoleOutput();
  // The menu follows the greeting directly, which shows that no welcome for a new caller came
  // between them.
  EXPECT_EQ(out.substr(0, std::string(kGreeting).size() + Menu("Jane Caller", 30, 100, '2').size()),
            kGreeting + Menu("Jane Caller", 30, 100, '2'));
  // The ENTER after the withdrawal only shows the menu again, hence two passes with the same 20
  // and 110 minutes.
  EXPECT_NE(out.find(Menu("Jane Caller", 20, 110, '\r') + Menu("Jane Caller", 20, 110, 'Q') +
                     "One second please...\r\n"),
            std::string::npos);
  EXPECT_EQ(LogLines(), (std::vector<std::string>{
                            "Jane Caller began VORTAN with 100 minutes left at 12:00:00",
                            ".   30 minutes stored on database",
                            ".   Withdrawl Requested",
                            ".   Withdrew 10 minutes",
                            ".   Option Q selected with 110 minutes left",
                        }));
  AccountRecord stored = FixedTimeAccount("  JANE CALLER", 20);  // stamped when the move was made
  stored.Month = 1;
  stored.Day = 5;
  stored.DayOfWeek = 1;
  stored.Hour = 12;
  stored.Minute = 0;
  // The amount is the second entry typed and arrives two seconds after the start at 12:00:00.
  stored.Second = 2;
  stored.Hundredths = 0;
  EXPECT_EQ(Read("VORTAN.DAT"), RecordBytes(stored));
  // Withdrawn time is added: 10 minutes are 600 seconds.
  EXPECT_EQ(ExtraSeconds(), 600);
}

// Zero, a negative number and a word all leave the default of 60. $7FFFFFFF is the largest value
// an int32_t holds and must be shown without turning negative.
TEST_F(MainLoopTest, MaxBalanceComesFromSlashMWhenAbove0) {
  struct Case {
    const char* m;
    const char* shown;
  } cases[] = {
      {"", "60"},           {" /M=90", "90"},         {" /M=100000", "100000"},
      {" /M=0", "60"},      {" /M='-5'", "60"},       {" /M=abc", "60"},
      {" /M=$7FFFFFFF", "2147483647"},
  };
  for (const Case& c : cases) {
    // The cases share one fixture, so output left by the case before is dropped; it could
    // otherwise satisfy the search below.
    pt::TakeConsoleOutput();
    EXPECT_EQ(Run(std::string(kTail) + c.m, {"1", "0\r", "q"}), 0);
    const std::string want = std::string("maximum bank account limit at ") + c.shown + " minutes.\r\n";
    EXPECT_NE(pt::TakeConsoleOutput().find(want), std::string::npos) << c.m;
  }
}

// With /NOLABELS ApplySwitches does not touch the two texts, so this also relies on their being
// empty before the call.
TEST_F(MainLoopTest, NoLabelsLeavesTheStatusTextsEmpty) {
  EXPECT_EQ(Run(std::string(kTail) + " /NOLABELS", {"q"}), 0);
  EXPECT_EQ(StatusLabel, "");
  EXPECT_EQ(StatusTitle, "");
}

TEST_F(MainLoopTest, EnterShowsTheMenuAgainWithoutALogLine) {
  EXPECT_EQ(Run(kTail, {"\r", "\r", "q"}), 0);
  EXPECT_EQ(pt::TakeConsoleOutput(), std::string(kGreeting) + kWelcome +
                                         Menu("Jane Caller", 0, 100, '\r') +
                                         Menu("Jane Caller", 0, 100, '\r') +
                                         Menu("Jane Caller", 0, 100, 'Q') + "One second please...\r\n");
  // The three lines are the start, the stored balance and the quit; ENTER adds none.
  EXPECT_EQ(LogLines().size(), 3u);
}

// Both door files start with 120 extra seconds. After /L the 15 minutes are taken from the one in
// the current directory, 120 - 900 = -780, and the node's own file keeps its 120.
TEST_F(MainLoopTest, SlashLReturnsTimeThroughTheDoorFileHere) {
  values_.extraSeconds = 120;
  Write("SFDOORS.DAT", boardfiles::DoorFileText(values_));
  EXPECT_EQ(Run(std::string(kTail) + " /L", {"1", "15\r", "q"}), 0);
  EXPECT_EQ(ExtraSeconds("SFDOORS.DAT"), 120 - 15 * 60);
  EXPECT_EQ(ExtraSeconds(), 120);
}

// The listing needs level 999. The blank answers its closing prompt, after which the menu comes
// back.
TEST_F(MainLoopTest, TheSysopListsTheAccounts) {
  values_.securityLevel = 999;
  Write("VORTAN.DAT", RecordBytes(FixedTimeAccount("ANN", 5)));
  EXPECT_EQ(Run(kTail, {"l", " ", "q"}), 0);
  const std::string listing = "\r\n\r\n" + AccountLine(FixedTimeAccount("ANN", 5)) +
                              "End of list - press a key to continue...\r\n\r\n";
  EXPECT_NE(pt::TakeConsoleOutput().find(Menu("Jane Caller", 0, 100, 'L') + listing +
                                         Menu("Jane Caller", 0, 100, 'Q')),
            std::string::npos);
}

TEST_F(MainLoopTest, AnyNameLineWorks) {
  for (const std::string& name : {std::string(""), std::string("   "), std::string(30, 'N')}) {
    // Without this the account of the previous name would still be in the file, and the count of
    // one record would fail.
    boardfiles::RemoveTree(HostPath("VORTAN.DAT"));
    values_.userName = name;
    EXPECT_EQ(Run(kTail, {"1", "7\r", "q"}), 0);
    const std::vector<AccountRecord> records = AccountsIn(Read("VORTAN.DAT"));
    ASSERT_EQ(records.size(), 1u) << "[" << name << "]";
    // The name must come back whole, so the record has to hold at least 30 characters.
    EXPECT_EQ(records[0].Name, name);
    EXPECT_EQ(records[0].Balance, 7);
  }
}

// The name comes from the board's file: its escape sequence and bell reach
// the log shown with carets, and its account is made under the name as it
// stands.
TEST_F(MainLoopTest, ANameWithControlCharactersIsShownWithCaretsInTheLog) {
  values_.userName = "Eve\x1b[2J\x1b[5mX\x07";
  EXPECT_EQ(Run(kTail, {"1", "7\r", "q"}), 0);
  const std::vector<std::string> lines = LogLines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "Eve^[[2J^[[5mX^G began VORTAN with 100 minutes left at 12:00:00");
  // No line may carry a raw escape byte, not just the first one, which holds the name.
  for (const std::string& line : lines) EXPECT_EQ(line.find('\x1b'), std::string::npos) << line;
  const std::vector<AccountRecord> records = AccountsIn(Read("VORTAN.DAT"));
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].Name, values_.userName);
}

// SetUpLog ends the program inside StartModules, so RunCall and its greeting are never reached.
// The exit code is still 0.
TEST_F(MainLoopTest, WithoutALogSwitchTheDoorStopsBeforeTheCaller) {
  EXPECT_EQ(Run(" /DAT=C:\\NODE1\\SFDOORS.DAT", {}), 0);
  EXPECT_EQ(pt::TakeConsoleOutput().find("VORTAN Time Bank Door"), std::string::npos);
}

// The command file is read before the log is set up and the door file is
// found, so both may be named there.
TEST_F(MainLoopTest, SwitchesFromTheCommandFileReachEveryModule) {
  Write("VORTAN.CMD", "/LOG=C:\\VORTAN.LOG\r\n/DAT=C:\\NODE1\\SFDOORS.DAT\r\n/M=75\r\n");
  // The switch is typed in lower case here, and it is the only one on the command line itself. The
  // limit of 75 and the log line prove that the file's switches took effect.
  EXPECT_EQ(Run(" /cmdline=C:\\VORTAN.CMD", {"1", "0\r", "q"}), 0);
  EXPECT_NE(pt::TakeConsoleOutput().find("limit at 75 minutes."), std::string::npos);
  EXPECT_EQ(LogLines().front(), "Jane Caller began VORTAN with 100 minutes left at 12:00:00");
}

// The log is already set up when the door file is missed, but the first line is written by
// RunCall, so the log stays empty.
TEST_F(MainLoopTest, NoDoorFileEndsTheDoorBeforeTheCallerHearsAnything) {
  EXPECT_EQ(Run(" /LOG=C:\\VORTAN.LOG /DAT=C:\\NODE1\\NONE.DAT", {}), 0);
  const std::string out = pt::TakeConsoleOutput();
  EXPECT_NE(out.find("Unable to find"), std::string::npos);
  EXPECT_EQ(out.find("VORTAN Time Bank Door"), std::string::npos);
  EXPECT_TRUE(LogLines().empty());
}

// All input and output goes over the scripted COM1 line; no local keys are queued. The q is sent
// after 5 seconds, through a static function because AtMs is given a plain function and a pointer
// argument.
TEST_F(MainLoopTest, QuitOverTheLineLeavesDtrUp) {
  values_.comPort = 1;
  values_.baudRate = 19200;
  pt::AttachScriptedLine(1);
  pt::LineSetPaced(1, false);
  struct Feed {
    static void Q(void*) { pt::LineSend(1, "q"); }
  };
  pt::AtMs(platform::MonotonicMs() + 5000, Feed::Q, nullptr);
  EXPECT_EQ(Run(kTail, {}), 0);
  const std::string sent = pt::LineTake(1);
  EXPECT_EQ(sent, std::string(kGreeting) + kWelcome + Menu("Jane Caller", 0, 100, 'Q') +
                      "One second please...\r\n");
  EXPECT_TRUE(pt::LineDtr(1));
  // No hang-up may have been counted during the run, besides DTR being up at its end.
  EXPECT_EQ(pt::LineHangUps(1), 0);
  EXPECT_EQ(LogLines().back(), ".   Option Q selected with 100 minutes left");
}

}  // namespace
