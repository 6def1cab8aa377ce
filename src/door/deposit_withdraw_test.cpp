// Deposits and withdrawals: the limits, the replies, and the move of
// minutes between the account, the board's door file and the time left,
// all or nothing.
#include "door/deposit_withdraw.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "accounts/account_file.h"
#include "door/door_board_test_fixture.h"
#include "door/move_minutes.h"
#include "platform/program_exit.h"
#include "platform/wait.h"
#include "platform/testing.h"
#include "platform/testing_files.h"
#include "support/child_process.h"
#include "support/file_holder.h"

namespace {

namespace pt = platform::testing;

constexpr char kDepositHead[] =
    "This board has set a maximum bank account limit at 60 minutes.\r\n"
    "You currently have 0 minutes stored on database\r\n";

std::string DepositPrompt(int limit) {
  return "\r\n\r\nSpecify the number of minutes to deposit (ENTER = " + std::to_string(limit) +
         ") : ";
}
std::string WithdrawPrompt(int limit) {
  return "\r\n\r\nSpecify the number of minutes to withdraw (ENTER = " + std::to_string(limit) +
         ") : ";
}

using DepositWithdrawTest = DoorBoardTest;

TEST(DepositLimitTest, TheBalanceCeilingAndTheFiveMinuteFloor) {
  const int32_t top = std::numeric_limits<int32_t>::max();
  const int32_t bottom = std::numeric_limits<int32_t>::min();
  struct Case {
    int32_t maxBalance;
    int32_t balance;
    uint16_t minutesLeft;
    int32_t limit;
  } cases[] = {
      {60, 0, 100, 60},   {60, 0, 30, 25},         {60, 0, 5, 0},         {60, 0, 3, 0},
      {60, 60, 100, 0},   {60, 70, 100, 0},        {60, -20, 100, 80},    {40000, 0, 65535, 32767},
      {top, bottom, 65535, 32767},                 {bottom, top, 65535, 0},
      {top, 0, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DepositLimit(c.maxBalance, c.balance, c.minutesLeft), c.limit)
        << c.maxBalance << " " << c.balance << " " << c.minutesLeft;
  }
}

TEST_F(DepositWithdrawTest, EnterDepositsTheLimitInAllThreePlaces) {
  pt::PushKeys("\r");
  DepositTime();
  EXPECT_EQ(pt::TakeConsoleOutput(),
            std::string(kDepositHead) + "You are able to store a maximum of 60 minutes..." +
                DepositPrompt(60) + "60\n\r" + "\r\n\r\n");
  EXPECT_EQ(LogLines(), (std::vector<std::string>{".   Deposit Requested", ".   Creating a user file",
                                                  ".   Deposited 60 minutes"}));
  EXPECT_EQ(CurrentAccount.Balance, 60);
  EXPECT_EQ(StoredBalance(), 60);
  EXPECT_EQ(ExtraSeconds(), -3600);
  EXPECT_EQ(TimeAdjustSeconds, -3600);
  EXPECT_EQ(MinutesLeft(), 40);
}

// A caller who logged on at 01:40 with 104 minutes has 24 left 80 minutes
// later, also when the clock went back from 03:00 to 02:00 meanwhile: the
// offer is what remains less the five minutes kept.
TEST_F(DepositWithdrawTest, TheOfferFollowsTheTimeThatPassedNotTheClock) {
  pt::SetTime(1, 40, 0);
  DoorInfo.minutesThisCall = 104;
  DoorInfo.logonSeconds = 100 * 60;
  StartCallTime();
  pt::AdvanceMs(80 * 60 * 1000);
  pt::SetTime(2, 0, 0);
  EXPECT_EQ(MinutesLeft(), 25);
  pt::PushKeys("\r");
  DepositTime();
  EXPECT_EQ(pt::TakeConsoleOutput(),
            std::string(kDepositHead) + "You are able to store a maximum of 20 minutes..." +
                DepositPrompt(20) + "20\n\r" + "\r\n\r\n");
  EXPECT_EQ(StoredBalance(), 20);
  EXPECT_EQ(ExtraSeconds(), -1200);
}

TEST_F(DepositWithdrawTest, WithoutSpareMinutesTheCallerMustKeepFive) {
  for (int32_t minutes : {5, 3}) {
    DoorInfo.minutesThisCall = minutes;
    DepositTime();
    EXPECT_EQ(pt::TakeConsoleOutput(), std::string(kDepositHead) +
                                           "You are able to store a maximum of 0 minutes...\r\n"
                                           "You may not deposit all of your time;\r\n"
                                           "You must keep at least 5 minutes.\r\n\r\n\r\n")
        << minutes;
  }
  EXPECT_FALSE(Exists("VORTAN.DAT"));
  EXPECT_EQ(ExtraSeconds(), 0);
}

TEST_F(DepositWithdrawTest, AFullAccountTakesNothingMore) {
  for (int32_t balance : {60, 75}) {
    GiveBalance(balance);
    DepositTime();
    const std::string n = std::to_string(balance);
    EXPECT_EQ(pt::TakeConsoleOutput(),
              "This board has set a maximum bank account limit at 60 minutes.\r\n"
              "You currently have " + n + " minutes stored on database\r\n"
              "You are able to store a maximum of 0 minutes...\r\n\r\n");
    EXPECT_EQ(StoredBalance(), balance);
  }
  EXPECT_EQ(LogLines(), (std::vector<std::string>{".   Deposit Requested", ".   Deposit Requested"}));
}

TEST_F(DepositWithdrawTest, MaxBalanceAboveTheMoveCapStopsAt32767) {
  MaxBalance = 100000;
  DoorInfo.minutesThisCall = 40000;
  pt::PushKeys("\r");
  DepositTime();
  EXPECT_EQ(StoredBalance(), 32767);
  EXPECT_EQ(CurrentAccount.Balance, 32767);
  EXPECT_EQ(ExtraSeconds(), -32767 * 60);
  EXPECT_EQ(TimeAdjustSeconds, -32767 * 60);
}

// The replies: trimmed at both ends, a number of the number rule, no
// greater than the limit; a refused one asks again.
TEST_F(DepositWithdrawTest, RepliesFollowTheNumberRule) {
  const std::string invalid = "You did not enter a valid number!\r\n" + DepositPrompt(60) + "0\n\r";
  const std::string tooHigh = "You specified too high a number!\r\n" + DepositPrompt(60) + "0\n\r";
  struct Case {
    std::string typed;
    int32_t amount;
    std::string shown;  // after the first prompt
  } cases[] = {
      {" 12 \r", 12, " 12 \n\r"},
      {"$0A\r", 10, "$0A\n\r"},
      {"-5\r", -5, "-5\n\r"},
      {"\r", 60, "60\n\r"},
      {"60\r", 60, "60\n\r"},
      {"12x\b\r", 12, "12x\b \b\n\r"},
      {"1 2\r0\r", 0, "1 2\n\r" + invalid},
      {"abc\r0\r", 0, "abc\n\r" + invalid},
      {"   \r0\r", 0, "   \n\r" + invalid},
      {"$\r0\r", 0, "$\n\r" + invalid},
      {"61\r0\r", 0, "61\n\r" + tooHigh},
      {"$7FFFFFFF\r0\r", 0, "$7FFFFFFF\n\r" + tooHigh},
      {"12345678901\r0\r", 0, "1234567890\n\r" + tooHigh},  // the eleventh is not taken
      {"99999999999\r0\r", 0, "9999999999\n\r" + invalid},  // beyond 32 bits
  };
  for (const Case& c : cases) {
    pt::PushKeys(c.typed);
    EXPECT_EQ(AskAmount("Specify the number of minutes to deposit (ENTER = ", 60), c.amount)
        << c.typed;
    EXPECT_EQ(pt::TakeConsoleOutput(), DepositPrompt(60) + c.shown) << c.typed;
  }
}

TEST_F(DepositWithdrawTest, AnAmountOfZeroOrBelowChangesNothing) {
  pt::PushKeys("-5\r");
  DepositTime();
  pt::PushKeys("0\r");
  DepositTime();
  EXPECT_FALSE(Exists("VORTAN.DAT"));
  EXPECT_EQ(ExtraSeconds(), 0);
  EXPECT_EQ(TimeAdjustSeconds, 0);
  EXPECT_EQ(LogLines(), (std::vector<std::string>{".   Deposit Requested", ".   Deposit Requested"}));
}

// The all-or-nothing move. Each refusal leaves the account file, the
// board's door file, the balance and the time left as they were.
class AllOrNothingTest : public DoorBoardTest {
 protected:
  void ExpectNothingChanged(int32_t storedBefore) {
    EXPECT_EQ(StoredBalance(), storedBefore);
    EXPECT_EQ(CurrentAccount.Balance, storedBefore < 0 ? 0 : storedBefore);
    EXPECT_EQ(ExtraSeconds(), 0);
    EXPECT_EQ(TimeAdjustSeconds, 0);
  }
  // Deposits with ENTER (60 minutes) and gives what was shown after the
  // echo of the answer.
  std::string DepositSixty() {
    pt::PushKeys("\r");
    DepositTime();
    const std::string out = pt::TakeConsoleOutput();
    const std::string echo = "60\n\r";
    const std::size_t at = out.find(echo);
    EXPECT_NE(at, std::string::npos);
    return at == std::string::npos ? out : out.substr(at + echo.size());
  }
  // A directory takes the door file's name: the rename of the new door
  // file onto it fails, and the new file stays in the working directory.
  void BlockTheDoorFilesName() const {
    std::filesystem::remove(HostPath("NODE1/SFDOORS.DAT"));
    std::filesystem::create_directory(HostPath("NODE1/SFDOORS.DAT"));
  }
  // VORTAN.DAT moves aside to VORTAN.OLD for a directory of its name: the
  // door can no longer open it, though a handle it holds still reaches the
  // moved file.
  void MoveTheBankAside() const {
    std::filesystem::rename(HostPath("VORTAN.DAT"), HostPath("VORTAN.OLD"));
    std::filesystem::create_directory(HostPath("VORTAN.DAT"));
  }
  // Whether anything of the door's own is left beside the board's door
  // file: a file in its working directory.
  bool WorkingFileThere() const {
    return Exists("NODE1/SFDOORS.$$$") && !Entries("NODE1/SFDOORS.$$$").empty();
  }
};

constexpr char kBoardRefused[] = "The board cannot take this change - nothing was changed.\r\n";
constexpr char kBoardRefusedLog[] = ".   Board door file not writable - no change made";

TEST_F(AllOrNothingTest, ABoardThatCannotTakeTheChangeStopsItFirst) {
  std::filesystem::remove(HostPath("NODE1/SFDOORS.DAT"));
  EXPECT_EQ(DepositSixty(), std::string("\r\n\r\n") + kBoardRefused);
  EXPECT_EQ(LogLines(), (std::vector<std::string>{".   Deposit Requested", kBoardRefusedLog}));
  EXPECT_FALSE(Exists("VORTAN.DAT"));
  EXPECT_EQ(CurrentAccount.Balance, 0);
  EXPECT_EQ(TimeAdjustSeconds, 0);

  // A door file of fewer than 16 lines cannot carry the change either.
  Write("NODE1/SFDOORS.DAT", "a\r\nb\r\n");
  EXPECT_EQ(DepositSixty(), std::string("\r\n\r\n") + kBoardRefused);
  EXPECT_FALSE(Exists("VORTAN.DAT"));
  EXPECT_FALSE(WorkingFileThere());
}

// A disk that is full once the new door file is made stops the move
// there, before the account; it has room again once the file is removed.
TEST_F(AllOrNothingTest, ANewDoorFileThatCannotBeWrittenStopsTheMoveFirst) {
  const std::string door = Read("NODE1/SFDOORS.DAT");
  pt::AfterCreate("00000001.001", [] {
    pt::DiskFullAfter(0);
    pt::AfterDelete("00000001.001", [] { pt::DiskHasRoom(); });
  });
  EXPECT_EQ(DepositSixty(), std::string("\r\n\r\n") + kBoardRefused);
  EXPECT_EQ(LogLines(), (std::vector<std::string>{".   Deposit Requested", kBoardRefusedLog}));
  EXPECT_FALSE(Exists("VORTAN.DAT"));
  EXPECT_EQ(Read("NODE1/SFDOORS.DAT"), door);
  EXPECT_FALSE(Exists("NODE1/SFDOORS.$$$"));
  EXPECT_EQ(CurrentAccount.Balance, 0);
  EXPECT_EQ(TimeAdjustSeconds, 0);
}

TEST_F(AllOrNothingTest, ANameBeginningWithQuestionMarkHoldsNoAccount) {
  DoorInfo.userName = "?Jane";
  CurrentAccount.Name = "?Jane";
  WriteAccounts({FixedTimeAccount("?Jane", 9)});  // a free slot already
  const std::string before = Read("VORTAN.DAT");
  EXPECT_EQ(DepositSixty(), "Sorry, a name that begins with ? cannot hold an account.\r\n");
  EXPECT_EQ(LogLines(), (std::vector<std::string>{".   Deposit Requested",
                                                  ".   Name begins with ? - no account made"}));
  EXPECT_EQ(Read("VORTAN.DAT"), before);
  EXPECT_EQ(ExtraSeconds(), 0);
  EXPECT_EQ(TimeAdjustSeconds, 0);
}

TEST_F(AllOrNothingTest, ABusyBankChangesNothing) {
  GiveBalance(0);
  FileHolder holder = HoldFile("VORTAN.DAT", 0x12);
  ASSERT_EQ(holder.openResult, 0);
  const std::string shown = DepositSixty();
  ReleaseFile(holder);
  EXPECT_EQ(shown, "\r\n\r\nThe bank is busy - nothing was changed.\r\n");
  EXPECT_EQ(LogLines(), (std::vector<std::string>{".   Deposit Requested",
                                                  ".   User file busy - no change made"}));
  ExpectNothingChanged(0);
}

TEST_F(AllOrNothingTest, AnUnreachableBankChangesNothing) {
  MakeDirectory("VORTAN.DAT");
  EXPECT_EQ(DepositSixty(), "\r\n\r\nThe bank cannot be reached - nothing was changed.\r\n");
  EXPECT_EQ(LogLines(), (std::vector<std::string>{".   Deposit Requested",
                                                  ".   User file not opened - no change made"}));
  EXPECT_EQ(CurrentAccount.Balance, 0);
  EXPECT_EQ(ExtraSeconds(), 0);
  EXPECT_EQ(TimeAdjustSeconds, 0);
}

// Under /DEBUG the log says why and where: the DOS error and the host path.
TEST_F(AllOrNothingTest, UnderDebugAnUnreachableBankLogsTheErrorAndTheHostPath) {
  MakeDirectory("VORTAN.DAT");
  CommandLine += " /DEBUG";
  EXPECT_EQ(DepositSixty(), "\r\n\r\nThe bank cannot be reached - nothing was changed.\r\n");
  // After the /debug lines of the door file the move prepared first.
  const std::vector<std::string> lines = LogLines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(std::vector<std::string>(lines.end() - 2, lines.end()),
            (std::vector<std::string>{
                ".   User file not opened - no change made",
                ".   VORTAN.DAT (host path " + HostPath("VORTAN.DAT") + "): 5: Access denied"}));
}

// Faults that strike once the door has written the caller's record to
// VORTAN.DAT, before it puts the board's new door file in place.

TEST_F(AllOrNothingTest, AFailedBoardRewriteTakesTheAccountChangeBack) {
  const std::string door = Read("NODE1/SFDOORS.DAT");
  bool struck = false;
  pt::AfterWrite("VORTAN.DAT", [&] {
    BlockTheDoorFilesName();
    struck = true;
  });
  const std::string shown = DepositSixty();
  ASSERT_TRUE(struck);
  EXPECT_EQ(shown, std::string("\r\n\r\n") + kBoardRefused);  // nothing shown for the undo
  EXPECT_EQ(LogLines(), (std::vector<std::string>{".   Deposit Requested", ".   Creating a user file",
                                                  kBoardRefusedLog}));
  EXPECT_EQ(StoredBalance(), 0);
  EXPECT_EQ(CurrentAccount.Balance, 0);
  EXPECT_EQ(TimeAdjustSeconds, 0);
  std::filesystem::remove(HostPath("NODE1/SFDOORS.DAT"));
  EXPECT_FALSE(WorkingFileThere());
  EXPECT_EQ(NodeRecordState(), MoveState::kNone);
}

// A run-time error exit inside the move (the account's commit fails once
// the record is written) takes the account change back before the program
// ends: the exit step settles the move by what the door knows.
TEST_F(AllOrNothingTest, ARunTimeErrorAfterTheAccountWriteTakesTheChangeBackBeforeTheEnd) {
  GiveBalance(0);
  const std::string door = Read("NODE1/SFDOORS.DAT");
  InitMoves();
  platform::AddExitStep([] { pt::CommitsFail(false); });  // runs before the move's step
  pt::AfterWrite("VORTAN.DAT", [] { pt::CommitsFail(true); });
  pt::PushKeys("\r");
  EXPECT_EQ(ExitCodeOf([] { DepositTime(); }), platform::kWriteFault);
  EXPECT_NE(pt::TakeConsoleOutput().find("Runtime error 29 at CloseFile VORTAN.DAT."),
            std::string::npos);
  EXPECT_EQ(LogLines(), (std::vector<std::string>{".   Deposit Requested",
                                                  ".   Unfinished move undone: Jane Caller +60"}));
  EXPECT_EQ(StoredBalance(), 0);
  EXPECT_EQ(Read("NODE1/SFDOORS.DAT"), door);
  EXPECT_FALSE(Exists("NODE1/SFDOORS.$$$"));
  EXPECT_EQ(NodeRecordState(), MoveState::kNone);
  EXPECT_FALSE(platform::StopSignalsHeld());
}

// An undo that cannot be made is told, and the node's record keeps the
// move for the next start, which takes it back.
TEST_F(AllOrNothingTest, AFailedUndoIsToldToTheSysopAndLeftToTheNextStart) {
  GiveBalance(0);
  const std::string door = Read("NODE1/SFDOORS.DAT");
  bool struck = false;
  pt::AfterWrite("VORTAN.DAT", [&] {
    BlockTheDoorFilesName();
    MoveTheBankAside();
    struck = true;
  });
  const std::string shown = DepositSixty();
  ASSERT_TRUE(struck);
  EXPECT_EQ(shown, "\r\n\r\nPlease tell the sysop: the bank and the board differ by 60 minutes.\r\n");
  EXPECT_EQ(LogLines(), (std::vector<std::string>{".   Deposit Requested",
                                                  ".   Account and board differ by 60 minutes"}));
  std::filesystem::remove(HostPath("VORTAN.DAT"));
  std::filesystem::rename(HostPath("VORTAN.OLD"), HostPath("VORTAN.DAT"));
  EXPECT_EQ(StoredBalance(), 60);
  EXPECT_EQ(CurrentAccount.Balance, 60);  // in step with the file
  EXPECT_EQ(TimeAdjustSeconds, 0);
  EXPECT_EQ(NodeRecordState(), MoveState::kMoving);

  std::filesystem::remove(HostPath("NODE1/SFDOORS.DAT"));
  Write("NODE1/SFDOORS.DAT", door);  // the next call's, as the board writes it
  SettleNodeMove();
  EXPECT_EQ(LogLines().back(), ".   Unfinished move undone: Jane Caller +60");
  EXPECT_EQ(StoredBalance(), 0);
  EXPECT_EQ(NodeRecordState(), MoveState::kNone);
  EXPECT_FALSE(WorkingFileThere());
}

// A move whose time left would leave the signed 32-bit count of seconds
// changes nothing, as one the board's line 16 cannot take. The call's
// lines are set so that the menu still offers the move.
TEST_F(AllOrNothingTest, AMoveTheTimeLeftCannotCountChangesNothing) {
  constexpr int32_t kTop = std::numeric_limits<int32_t>::max();
  constexpr int32_t kBottom = std::numeric_limits<int32_t>::min();
  struct Case {
    const char* what;
    bool deposit;
    int32_t timeAdjust;
    int32_t extraSeconds;     // line 16 as read at the start
    int32_t minutesThisCall;  // line 14
    bool refused;
  } cases[] = {
      {"a withdrawal onto the top", false, kTop - 60, kBottom, 100, false},
      {"a withdrawal past the top", false, kTop - 59, kBottom, 100, true},
      {"a deposit onto the bottom", true, kBottom + 60, kTop, 40000000, false},
      {"a deposit past the bottom", true, kBottom + 59, kTop, 40000000, true},
  };
  for (const Case& c : cases) {
    GiveBalance(10);
    Write("NODE1/SFDOORS.DAT", boardfiles::DoorFileText(CallerDoorValues()));
    TimeAdjustSeconds = c.timeAdjust;
    DoorInfo.extraSeconds = c.extraSeconds;
    DoorInfo.minutesThisCall = c.minutesThisCall;
    const std::size_t logged = LogLines().size();
    pt::PushKeys("1\r");
    if (c.deposit) {
      DepositTime();
    } else {
      WithdrawTime();
    }
    const std::string shown = pt::TakeConsoleOutput();
    EXPECT_EQ(shown.find(kBoardRefused) != std::string::npos, c.refused) << c.what << shown;
    EXPECT_EQ(LogLines().back(), c.refused ? std::string(kBoardRefusedLog)
                                           : c.deposit ? ".   Deposited 1 minutes"
                                                       : ".   Withdrew 1 minutes")
        << c.what;
    EXPECT_EQ(LogLines().size(), logged + 2) << c.what;
    const int32_t moved = c.refused ? 0 : (c.deposit ? 1 : -1);
    EXPECT_EQ(StoredBalance(), 10 + moved) << c.what;
    EXPECT_EQ(CurrentAccount.Balance, 10 + moved) << c.what;
    EXPECT_EQ(ExtraSeconds(), -60 * moved) << c.what;
    EXPECT_EQ(int64_t{TimeAdjustSeconds}, int64_t{c.timeAdjust} - 60 * moved) << c.what;
  }
}

// The same caller on another node withdraws after this node's lookup, at
// the last step before this node's update (the board's new door file made
// and closed). A withdrawal the stored balance no longer allows changes
// nothing, and the caller is shown the stored balance; one it still allows
// goes through.
TEST_F(AllOrNothingTest, MinutesAnotherNodeWithdrewMeanwhileAreNotTakenTwice) {
  struct Case {
    int otherTakes;
    int thisTakes;
    bool refused;
    int32_t stored;  // afterwards
    int32_t held;    // the balance the menu shows next
  } cases[] = {
      {30, 30, true, 0, 0},
      {10, 30, true, 20, 20},
      {10, 20, false, 0, 10},
  };
  for (const Case& c : cases) {
    const std::string what = std::to_string(c.otherTakes) + " then " + std::to_string(c.thisTakes);
    GiveBalance(30);
    Write("NODE1/SFDOORS.DAT", boardfiles::DoorFileText(CallerDoorValues()));
    TimeAdjustSeconds = 0;
    const std::size_t logged = LogLines().size();
    std::filesystem::remove(HostPath("VORTAN.001"));  // the move's new file is 00000001.001
    ChildEnd other;
    pt::AfterClose("00000001.001", [&] {
      other = RunInChild([&](int out) {
        WriteAll(out, std::to_string(AdjustAccount(static_cast<int16_t>(-c.otherTakes), kCallerName)));
      });
    });
    pt::PushKeys(std::to_string(c.thisTakes) + "\r");
    WithdrawTime();
    EXPECT_EQ(other.output, "0") << what;
    const std::string shown = pt::TakeConsoleOutput();
    const std::string after = std::to_string(c.thisTakes) + "\n\r\r\n\r\n";
    EXPECT_EQ(shown.substr(shown.find(after) + after.size()),
              c.refused ? "Your balance changed on another node - nothing was changed.\r\n" : "")
        << what;
    std::vector<std::string> log = LogLines();
    log.erase(log.begin(), log.begin() + static_cast<std::ptrdiff_t>(logged));
    EXPECT_EQ(log, (std::vector<std::string>{
                       ".   Withdrawl Requested",
                       c.refused ? ".   Balance changed on another node - no change made"
                                 : ".   Withdrew " + std::to_string(c.thisTakes) + " minutes"}))
        << what;
    EXPECT_EQ(StoredBalance(), c.stored) << what;
    EXPECT_EQ(CurrentAccount.Balance, c.held) << what;
    EXPECT_EQ(ExtraSeconds(), c.refused ? 0 : c.thisTakes * 60) << what;
    EXPECT_EQ(TimeAdjustSeconds, c.refused ? 0 : c.thisTakes * 60) << what;
  }
}

TEST_F(DepositWithdrawTest, WithdrawalStopsShortOfTheNextEvent) {
  GiveBalance(30);
  DoorInfo.minutesThisCall = 40;
  EventIn(50);
  pt::PushKeys("\r");
  WithdrawTime();
  EXPECT_EQ(pt::TakeConsoleOutput(), "You are able to withdraw a maximum of 10 minutes..." +
                                         WithdrawPrompt(10) + "10\n\r" + "\r\n\r\n");
  EXPECT_EQ(LogLines(), (std::vector<std::string>{".   Withdrawl Requested", ".   Withdrew 10 minutes"}));
  EXPECT_EQ(CurrentAccount.Balance, 20);
  EXPECT_EQ(StoredBalance(), 20);
  EXPECT_EQ(ExtraSeconds(), 600);
  EXPECT_EQ(TimeAdjustSeconds, 600);
  EXPECT_EQ(MinutesLeft(), 50);
}

TEST_F(DepositWithdrawTest, WithoutAnEventTheBalanceIsTheLimit) {
  GiveBalance(30);
  pt::PushKeys("25\r");
  WithdrawTime();
  EXPECT_EQ(pt::TakeConsoleOutput(), "You are able to withdraw a maximum of 30 minutes..." +
                                         WithdrawPrompt(30) + "25\n\r" + "\r\n\r\n");
  EXPECT_EQ(StoredBalance(), 5);
  EXPECT_EQ(ExtraSeconds(), 1500);

  // Everything that is left: the record stays, at 0.
  pt::PushKeys("\r");
  WithdrawTime();
  EXPECT_EQ(StoredBalance(), 0);
  EXPECT_EQ(ReadAccounts().size(), 1u);
}

TEST_F(DepositWithdrawTest, NothingToWithdrawWhenTheEventIsNearOrGone) {
  GiveBalance(30);
  for (int minutes : {100, 20, -15}) {  // 100 minutes left: the event is closer
    EventIn(minutes);
    WithdrawTime();
    EXPECT_EQ(pt::TakeConsoleOutput(), "You are able to withdraw a maximum of 0 minutes...\r\n\r\n")
        << minutes;
  }
  EXPECT_EQ(StoredBalance(), 30);
  EXPECT_EQ(ExtraSeconds(), 0);
}

TEST_F(DepositWithdrawTest, WithdrawalInsideTheHoursWindowIsRefused) {
  GiveBalance(30);
  CommandLine += " /F=13 /T=13";
  WithdrawTime();
  EXPECT_EQ(pt::TakeConsoleOutput(), "\r\n");
  EXPECT_EQ(LogLines(), (std::vector<std::string>{".   Withdrawl Requested",
                                                  ".   Withdrawl rejected due to /F /T"}));
  EXPECT_EQ(StoredBalance(), 30);
}

TEST_F(DepositWithdrawTest, AHalfGivenWindowWarnsAndAllows) {
  GiveBalance(30);
  CommandLine += " /F=13";
  pt::PushKeys("\r");
  WithdrawTime();
  EXPECT_EQ(pt::TakeConsoleOutput().substr(0, 38), "AN ERROR OCCURRED IN THE PARM LIST\a\r\nY");
  EXPECT_EQ(StoredBalance(), 0);
}

TEST_F(DepositWithdrawTest, AnotherNodesChangeIsAddedToNotOverwritten) {
  GiveBalance(30);
  WriteAccounts({FixedTimeAccount(kCallerName, 50)});  // another node deposited 20 meanwhile
  pt::PushKeys("30\r");
  WithdrawTime();
  EXPECT_EQ(CurrentAccount.Balance, 0);
  EXPECT_EQ(StoredBalance(), 20);
}

}  // namespace
