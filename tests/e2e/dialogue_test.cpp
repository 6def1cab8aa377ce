// The caller's dialogue over a socket and over a pty: the welcome, deposits
// and withdrawals with their limits, what the board reads back, the log.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "account_file_bytes.h"
#include "board/board_layout.h"
#include "boardfiles/host_files.h"
#include "door_session.h"
#include "door_texts.h"

namespace e2e {
namespace {

class Dialogue : public ::testing::TestWithParam<LineKind> {
 protected:
  void SetUp() override { board = MakeBoard(); }
  void TearDown() override { RemoveBoard(board); }

  // The line kind comes from the test parameter, so a test body names no line and runs unchanged
  // over both. Accounts and events a test needs are written before this call, so that the door
  // finds them when it starts.
  void Start(DoorSession& door, const boardfiles::CallerValues& caller,
             const std::string& switches = "") {
    DoorSetup setup;
    setup.caller = caller;
    setup.switches = switches;
    setup.line = GetParam();
    StartDoor(board, setup, door);
  }

  // The records are laid end to end in the order given. A failed ASSERT here leaves just this
  // helper: the test is marked failed, but its body goes on.
  void StoreAccounts(const std::vector<AccountFileRecord>& accounts) {
    std::string bytes;
    for (const AccountFileRecord& account : accounts) bytes += AccountFileBytes(account);
    ASSERT_TRUE(boardfiles::WriteHostFile(board::AccountFile(board.root), bytes));
  }

  // Reads the file anew at each call, so a check made after a menu has come back sees what the
  // door has stored by then.
  std::vector<AccountFileRecord> Accounts() {
    return ParseAccounts(boardfiles::ReadHostFile(board::AccountFile(board.root)));
  }

  TestBoard board;
};

// Gives gtest the last part of each test's name, which has to be unique within the suite and made
// of letters, digits and underscores.
std::string ParamName(const ::testing::TestParamInfo<LineKind>& info) {
  return LineName(info.param);
}

// With 60 minutes and nothing banked, the offer is 60 - 5 = 55 minutes. Depositing 10 leaves 50 on
// the menu and -600 extra seconds, which is 10 times 60 taken from the call.
TEST_P(Dialogue, NewCallerIsWelcomedAndTheFirstDepositMakesTheAccountFile) {
  DoorSession door;
  Start(door, RemoteCaller(board, "JOHN SMITH", 60));
  EXPECT_EQ(ReadUntil(door, "Enter Option: "),
            Greeting("JOHN SMITH") + kNoAccountYet + Menu("JOHN SMITH", 0, 60));
  // Showing the menu to a caller without an account must not create the file; that is left to the
  // first deposit.
  EXPECT_FALSE(std::filesystem::exists(board::AccountFile(board.root)));

  Type(door, "1");
  EXPECT_EQ(ReadUntil(door, ") : "),
            Chosen('1') + DepositHeader(60, 0, 55) + DepositPrompt(55));
  Type(door, "10\r");
  EXPECT_EQ(ReadUntil(door, "Enter Option: "),
            Echoed("10") + kAccountUpdated + Menu("JOHN SMITH", 10, 50));
  EXPECT_EQ(ExtraSeconds(board), -600);

  const std::vector<AccountFileRecord> accounts = Accounts();
  ASSERT_EQ(accounts.size(), 1u);
  // One record's length exactly: no header, padding or second slot comes with the new file.
  EXPECT_EQ(boardfiles::ReadHostFile(board::AccountFile(board.root)).size(), kAccountRecordSize);
  EXPECT_EQ(accounts[0].name, "JOHN SMITH");
  EXPECT_EQ(accounts[0].balance, 10);
  // The record carries the time of the deposit, and the board's clock reads 12:00:00, as the log's
  // first line below shows.
  EXPECT_EQ(accounts[0].hour, 12);
  EXPECT_EQ(accounts[0].minute, 0);

  Type(door, "q");
  EXPECT_EQ(ReadUntil(door, "One second please...\r\n"), kQuit);
  EXPECT_EQ(WaitForExit(door), 0);
  // Read after the exit, so that output sent behind the farewell text would be noticed too.
  EXPECT_EQ(Rest(door), "");
  EXPECT_EQ(LogLines(board),
            (std::vector<std::string>{
                "        JOHN SMITH began VORTAN with 60 minutes left at 12:00:00",
                "        .   0 minutes stored on database",
                "        .   Deposit Requested",
                "        .   Creating a user file",
                "        .   Deposited 10 minutes",
                "        .   Option Q selected with 50 minutes left",
            }));
}

TEST_P(Dialogue, QuitLeavesTheLineUpForTheBoard) {
  DoorSession door;
  Start(door, RemoteCaller(board, "JOHN SMITH", 60));
  ReadUntil(door, "Enter Option: ");
  Type(door, "Q");
  EXPECT_EQ(ReadUntil(door, "One second please...\r\n"), kQuit);
  EXPECT_EQ(WaitForExit(door), 0);
  // A hang-up command would follow the farewell, so the remainder is collected once the door has
  // ended and searched for it.
  const std::string after = Rest(door);
  EXPECT_EQ(after.find(kHangUpCommand), std::string::npos) << after;
  EXPECT_TRUE(LineKeptForBoard(door));
  EXPECT_EQ(ExtraSeconds(board), 0);
}

// The expected limit is the smaller of maxBalance less the balance and minutes less 5, and never
// below 0. With 50 banked of 60 and 100 minutes left, that is the smaller of 10 and 95, so 10.
// With 45 banked under a maximum of 40, the difference of -5 becomes 0.
struct DepositCase {
  const char* what;
  std::string switches;
  int storedBalance;  // -1: no account yet
  int minutes;
  long maxBalance;    // as the door shows it
  long limit;
  // True where the time left is what brings the limit to 0. A full account also gives 0, but
  // without the extra text about keeping five minutes.
  bool keepFiveLines;
};

TEST_P(Dialogue, DepositLimitIsTheLeastOfRoomTimeAndTheFiveMinuteFloor) {
  const DepositCase cases[] = {
      {"the maximum balance binds", "/M=20", -1, 60, 20, 20, false},
      {"the balance binds", "", 50, 100, 60, 10, false},
      {"the five-minute floor binds", "", 0, 8, 60, 3, false},
      {"five minutes left", "", 0, 5, 60, 0, true},
      {"three minutes left", "", 0, 3, 60, 0, true},
      {"the account is full", "", 60, 100, 60, 0, false},
      {"the sysop lowered the maximum", "/M=40", 45, 100, 40, 0, false},
  };
  for (const DepositCase& c : cases) {
    SCOPED_TRACE(c.what);
    // SetUp makes one board for the whole test, so each case replaces it; otherwise the balance,
    // extra seconds and log of the case before would carry over.
    RemoveBoard(board);
    board = MakeBoard();
    // Stored in capitals while the caller logs on as "Mary Jones": the balance is found only if
    // the door disregards case.
    if (c.storedBalance >= 0) StoreAccounts({{.name = "MARY JONES", .balance = c.storedBalance}});
    // The -1 that marks a missing account must stay out of the sums below, as the door shows such
    // a caller a balance of 0.
    const long balance = c.storedBalance < 0 ? 0 : c.storedBalance;
    DoorSession door;
    Start(door, RemoteCaller(board, "Mary Jones", c.minutes), c.switches);
    ReadUntil(door, "Enter Option: ");
    Type(door, "1");
    // At a limit of 0 the door asks for no number and goes straight back to the menu, so the test
    // waits for the menu and not for the deposit prompt.
    if (c.limit == 0) {
      EXPECT_EQ(ReadUntil(door, "Enter Option: "),
                Chosen('1') + DepositHeader(c.maxBalance, balance, 0) +
                    (c.keepFiveLines ? kKeepFive : "") + "\r\n\r\n" +
                    Menu("Mary Jones", balance, c.minutes));
      EXPECT_EQ(ExtraSeconds(board), 0);
    } else {
      EXPECT_EQ(ReadUntil(door, ") : "),
                Chosen('1') + DepositHeader(c.maxBalance, balance, c.limit) +
                    DepositPrompt(c.limit));
      Type(door, "\r");  // ENTER takes the limit
      EXPECT_EQ(ReadUntil(door, "Enter Option: "),
                Echoed(std::to_string(c.limit)) + kAccountUpdated +
                    Menu("Mary Jones", balance + c.limit, c.minutes - c.limit));
      EXPECT_EQ(ExtraSeconds(board), -60 * c.limit);
      // Still a single record: a deposit under another spelling of the name updates the stored
      // account and adds no second one.
      ASSERT_EQ(Accounts().size(), 1u);
      EXPECT_EQ(Accounts()[0].balance, balance + c.limit);
    }
    // The door has to end before the next case removes the board it is working on.
    Type(door, "Q");
    EXPECT_EQ(WaitForExit(door), 0);
  }
}

// The expected limit is the smaller of the balance and the minutes to the next event less the
// minutes left, and never below 0.
struct WithdrawCase {
  const char* what;
  int balance;
  int minutes;
  std::vector<int> events;  // seconds after midnight; the clock reads 12:00:00
  long limit;
};

TEST_P(Dialogue, WithdrawalLimitIsTheBalanceUpToTheNextEvent) {
  // An event at 12:50:30 is 3030 seconds away, and 3029 div 60 gives 50 minutes: with 40 left, 10
  // may be withdrawn; with 100 left, none. In the case of two events the later one stands first in
  // the list. 13:00:30 would allow 60 - 20 = 40 and so the whole balance of 30, while 12:30:30
  // allows 30 - 20 = 10, so the result shows which one was used.
  const WithdrawCase cases[] = {
      // (event - now - 1) div 60 minutes to the event, less the time left.
      {"the next event binds", 30, 40, {12 * 3600 + 50 * 60 + 30}, 10},
      {"no event: the balance", 30, 40, {}, 30},
      {"the event comes before the call ends", 30, 100, {12 * 3600 + 50 * 60 + 30}, 0},
      {"the earlier of two events", 30, 20, {13 * 3600 + 30, 12 * 3600 + 30 * 60 + 30}, 10},
      {"an empty account", 0, 40, {}, 0},
  };
  for (const WithdrawCase& c : cases) {
    SCOPED_TRACE(c.what);
    RemoveBoard(board);
    board = MakeBoard();
    WriteDailyEvents(board, 1, c.events);
    StoreAccounts({{.name = "Mary Jones", .balance = c.balance}});
    DoorSession door;
    Start(door, RemoteCaller(board, "MARY JONES", c.minutes));
    ReadUntil(door, "Enter Option: ");
    Type(door, "2");
    if (c.limit == 0) {
      EXPECT_EQ(ReadUntil(door, "Enter Option: "),
                Chosen('2') + WithdrawHeader(0) + "\r\n\r\n" + Menu("MARY JONES", c.balance, c.minutes));
    } else {
      EXPECT_EQ(ReadUntil(door, ") : "), Chosen('2') + WithdrawHeader(c.limit) + WithdrawPrompt(c.limit));
      // 4 lies below each limit above 0 in the table, so the reply is accepted in all those cases.
      Type(door, "4\r");
      EXPECT_EQ(ReadUntil(door, "Enter Option: "),
                Echoed("4") + kAccountUpdated + Menu("MARY JONES", c.balance - 4, c.minutes + 4));
      // A withdrawal raises the extra seconds, where a deposit lowers them: 4 minutes are +240.
      EXPECT_EQ(ExtraSeconds(board), 240);
      ASSERT_EQ(Accounts().size(), 1u);
      EXPECT_EQ(Accounts()[0].name, "Mary Jones");  // the name as first stored
      EXPECT_EQ(Accounts()[0].balance, c.balance - 4);
    }
    Type(door, "Q");
    EXPECT_EQ(WaitForExit(door), 0);
  }
}

TEST_P(Dialogue, DepositThenWithdrawalEachRewriteLineSixteen) {
  StoreAccounts({{.name = "JOHN SMITH", .balance = 5}});
  DoorSession door;
  Start(door, RemoteCaller(board, " john smith", 60));
  EXPECT_EQ(ReadUntil(door, "Enter Option: "), Greeting(" john smith") + Menu(" john smith", 5, 60));
  Type(door, "1");
  ReadUntil(door, ") : ");
  Type(door, "15\r");
  EXPECT_EQ(ReadUntil(door, "Enter Option: "),
            Echoed("15") + kAccountUpdated + Menu(" john smith", 20, 45));
  EXPECT_EQ(ExtraSeconds(board), -900);
  Type(door, "2");
  EXPECT_EQ(ReadUntil(door, ") : "), Chosen('2') + WithdrawHeader(20) + WithdrawPrompt(20));
  Type(door, "6\r");
  EXPECT_EQ(ReadUntil(door, "Enter Option: "),
            Echoed("6") + kAccountUpdated + Menu(" john smith", 14, 51));
  EXPECT_EQ(ExtraSeconds(board), -540);
  Type(door, "Q");
  EXPECT_EQ(WaitForExit(door), 0);
  const std::vector<AccountFileRecord> accounts = Accounts();
  ASSERT_EQ(accounts.size(), 1u);
  EXPECT_EQ(accounts[0].name, "JOHN SMITH");
  EXPECT_EQ(accounts[0].balance, 14);
  EXPECT_EQ(LogLines(board),
            (std::vector<std::string>{
                "         john smith began VORTAN with 60 minutes left at 12:00:00",
                "        .   5 minutes stored on database",
                "        .   Deposit Requested",
                "        .   Deposited 15 minutes",
                "        .   Withdrawl Requested",
                "        .   Withdrew 6 minutes",
                "        .   Option Q selected with 51 minutes left",
            }));
}

// After 12 minutes are banked, the room is 60 - 12 = 48 and the time allows 48 - 5 = 43, so 43 is
// the limit that "99" exceeds. A refused reply brings a message and the prompt again, without the
// header. The two accepted deposits, 12 and 10, make the -1320 extra seconds.
TEST_P(Dialogue, RepliesAreTrimmedParsedAndCheckedAgainstTheLimit) {
  DoorSession door;
  Start(door, RemoteCaller(board, "ANN LEE", 60));
  ReadUntil(door, "Enter Option: ");

  Type(door, "1");
  ReadUntil(door, ") : ");
  Type(door, " 12 \r");  // blanks around a number are taken away
  EXPECT_EQ(ReadUntil(door, "Enter Option: "),
            Echoed(" 12 ") + kAccountUpdated + Menu("ANN LEE", 12, 48));

  Type(door, "1");
  EXPECT_EQ(ReadUntil(door, ") : "), Chosen('1') + DepositHeader(60, 12, 43) + DepositPrompt(43));
  Type(door, "1 2\r");  // a blank inside is no number: asked again
  EXPECT_EQ(ReadUntil(door, ") : "), Echoed("1 2") + kNotANumber + DepositPrompt(43));
  Type(door, "99\r");
  EXPECT_EQ(ReadUntil(door, ") : "), Echoed("99") + kTooHigh + DepositPrompt(43));
  Type(door, "$0A\r");  // hexadecimal: 10
  EXPECT_EQ(ReadUntil(door, "Enter Option: "),
            Echoed("$0A") + kAccountUpdated + Menu("ANN LEE", 22, 38));
  EXPECT_EQ(ExtraSeconds(board), -1320);

  Type(door, "1");
  ReadUntil(door, ") : ");
  Type(door, "-5\r");  // taken, and nothing changes
  // The menu comes back without the "updated" text, which sets a reply of 0 or less apart from
  // both a move and a refused reply.
  EXPECT_EQ(ReadUntil(door, "Enter Option: "), Echoed("-5") + Menu("ANN LEE", 22, 38));
  Type(door, "2");
  ReadUntil(door, ") : ");
  Type(door, "0\r");
  EXPECT_EQ(ReadUntil(door, "Enter Option: "), Echoed("0") + Menu("ANN LEE", 22, 38));
  EXPECT_EQ(ExtraSeconds(board), -1320);

  Type(door, "Q");
  EXPECT_EQ(WaitForExit(door), 0);
  const std::vector<AccountFileRecord> accounts = Accounts();
  ASSERT_EQ(accounts.size(), 1u);
  EXPECT_EQ(accounts[0].balance, 22);
  const std::vector<std::string> log = LogLines(board);
  // The two opening lines, the start of the call and the stored balance, are left out. Refused
  // replies leave no line of their own, and the "-5" and "0" leave just their "Requested" lines.
  EXPECT_EQ(std::vector<std::string>(log.begin() + 2, log.end()),
            (std::vector<std::string>{
                "        .   Deposit Requested",
                "        .   Creating a user file",
                "        .   Deposited 12 minutes",
                "        .   Deposit Requested",
                "        .   Deposited 10 minutes",
                "        .   Deposit Requested",
                "        .   Withdrawl Requested",
                "        .   Option Q selected with 38 minutes left",
            }));
}

TEST_P(Dialogue, AnyBytesAtTheMenuThatAreNoOptionAreIgnored) {
  DoorSession door;
  Start(door, RemoteCaller(board, "JOHN SMITH", 60));
  ReadUntil(door, "Enter Option: ");
  std::string burst;
  // 7919 is odd, so 256 steps in a row pass through all 256 byte values, and 4000 steps repeat
  // that more than 15 times in a mixed order. The option keys and ENTER are filtered out because
  // the menu would act on them.
  for (int i = 0; i < 4000; ++i) {
    const char byte = static_cast<char>((i * 7919 + 13) % 256);
    if (std::string_view("12Qq\r").find(byte) == std::string_view::npos) burst += byte;
  }
  burst += "\x1b[A\x1b[B\xff\xfb\x01";
  Type(door, burst);
  Type(door, "\x11Q");  // XON, in case the burst held an XOFF, then Q
  // The door may hold the burst off with XOFF and let it go on with XON;
  // nothing else comes before the echo of Q.
  std::string after = ReadUntil(door, "One second please...\r\n");
  // Skips leading XON and XOFF bytes alone; anything else before the echo of Q still fails the
  // comparison. If nothing but flow control came, the text is compared from its start, since
  // substr at npos would throw.
  const std::size_t flow = after.find_first_not_of("\x11\x13");
  EXPECT_EQ(after.substr(flow == std::string::npos ? 0 : flow), kQuit);
  EXPECT_EQ(WaitForExit(door), 0);
  EXPECT_FALSE(std::filesystem::exists(board::AccountFile(board.root)));
  EXPECT_EQ(ExtraSeconds(board), 0);
}

struct NameCase {
  const char* what;
  std::string doorFileName;
  std::string shown;   // the name as the door holds it
  bool mayHoldAccount;
};

TEST_P(Dialogue, NamesAtTheEdgesOfTheDoorFile) {
  const NameCase cases[] = {
      {"thirty characters", "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234", "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234", true},
      {"longer than thirty", "ABCDEFGHIJKLMNOPQRSTUVWXYZ123456789", "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234",
       true},
      {"empty", "", "", true},
      {"a free slot's mark", "?GUEST", "?GUEST", false},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.what);
    RemoveBoard(board);
    board = MakeBoard();
    DoorSession door;
    Start(door, RemoteCaller(board, c.doorFileName, 60));
    EXPECT_EQ(ReadUntil(door, "Enter Option: "),
              Greeting(c.shown) + kNoAccountYet + Menu(c.shown, 0, 60));
    Type(door, "1");
    ReadUntil(door, ") : ");
    Type(door, "3\r");
    if (c.mayHoldAccount) {
      EXPECT_EQ(ReadUntil(door, "Enter Option: "),
                Echoed("3") + kAccountUpdated + Menu(c.shown, 3, 57));
      const std::vector<AccountFileRecord> accounts = Accounts();
      ASSERT_EQ(accounts.size(), 1u);
      EXPECT_EQ(accounts[0].name, c.shown);
      EXPECT_EQ(ExtraSeconds(board), -180);
    } else {
      EXPECT_EQ(ReadUntil(door, "Enter Option: "),
                Echoed("3") + "Sorry, a name that begins with ? cannot hold an account.\r\n" +
                    Menu(c.shown, 0, 60));
      EXPECT_FALSE(std::filesystem::exists(board::AccountFile(board.root)));
      EXPECT_EQ(ExtraSeconds(board), 0);
      const std::vector<std::string> log = LogLines(board);
      // Guards the index below: the refusal is the fourth line, after the start of the call, the
      // stored balance and the deposit request.
      ASSERT_GE(log.size(), 4u);
      EXPECT_EQ(log[3], "        .   Name begins with ? - no account made");
    }
    Type(door, "Q");
    EXPECT_EQ(WaitForExit(door), 0);
  }
}

// Without this the TEST_P bodies would not run at all; each one runs once for the socket and once
// for the pty.
INSTANTIATE_TEST_SUITE_P(Lines, Dialogue, ::testing::Values(LineKind::kSocket, LineKind::kPty),
                         ParamName);

}  // namespace
}  // namespace e2e
