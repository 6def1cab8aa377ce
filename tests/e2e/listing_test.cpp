// The sysop's listing of every account, with its pages.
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

// No line break follows, as the door waits for a key right after this text.
const std::string kEndOfList = "End of list - press a key to continue...";

// Accounts 1 .. count, with names, balances and dates of every width.
std::vector<AccountFileRecord> ManyAccounts(int count) {
  std::vector<AccountFileRecord> accounts;
  for (int i = 1; i <= count; ++i) {
    AccountFileRecord account;
    account.name = "CALLER " + std::to_string(i);
    account.balance = i;
    // The remainders keep each date valid while mixing one and two digits: months run 1 to 12 and
    // days 1 to 28, so account 12 gets month 1 and day 13.
    account.month = static_cast<uint16_t>(1 + i % 12);
    account.day = static_cast<uint16_t>(1 + i % 28);
    account.year = 2024;
    account.hour = static_cast<uint16_t>(i % 24);
    account.minute = static_cast<uint16_t>(i % 60);
    accounts.push_back(account);
  }
  return accounts;
}

// Pads values below ten with one zero, so 5 gives "05"; meant for date and time parts, which are
// not negative here.
std::string TwoDigits(int value) { return (value < 10 ? "0" : "") + std::to_string(value); }

// The line of one account as the listing shows it.
std::string ListedLine(const AccountFileRecord& account) {
  std::string name = account.name;
  // Fills a short name with dots up to 30 characters, so an empty name becomes 30 dots; a longer
  // one would be cut.
  name.resize(30, '.');
  std::string balance = std::to_string(account.balance);
  // The size check must come first: the subtraction is unsigned and would wrap to a huge count for
  // a balance such as 1234, which is shown at its full width.
  if (balance.size() < 3) balance.insert(0, 3 - balance.size(), ' ');
  return name + " " + balance + " minutes - Last updated " + TwoDigits(account.month) + "/" +
         TwoDigits(account.day) + "/" + TwoDigits(account.year % 100) + " at " +
         TwoDigits(account.hour) + ":" + TwoDigits(account.minute) + "\r\n";
}

// Joins the lines from index `from` up to but not including `to`, and stops early at the end of
// the accounts, so a short last page needs no special care.
std::string ListedLines(const std::vector<AccountFileRecord>& accounts, std::size_t from,
                        std::size_t to) {
  std::string text;
  for (std::size_t i = from; i < to && i < accounts.size(); ++i) text += ListedLine(accounts[i]);
  return text;
}

// Gives each test a board of its own; a test that stores nothing lists a board without accounts.
class Listing : public ::testing::Test {
 protected:
  void SetUp() override { board = MakeBoard(); }
  void TearDown() override { RemoveBoard(board); }

  // Writes the records back to back in the order given, which is also the order the listing is
  // expected to show.
  void Store(const std::vector<AccountFileRecord>& accounts) {
    std::string bytes;
    for (const AccountFileRecord& account : accounts) bytes += AccountFileBytes(account);
    ASSERT_TRUE(boardfiles::WriteHostFile(board::AccountFile(board.root), bytes));
  }

  // Reads past the greeting and the first menu, so the next read begins with the door's answer to
  // the key typed next.
  void StartAtMenu(DoorSession& door, int level) {
    DoorSetup setup;
    setup.caller = RemoteCaller(board, "SYSOP", 60, level);
    StartDoor(board, setup, door);
    ReadUntil(door, "Enter Option: ");
  }

  TestBoard board;
};

// The 45 accounts split into 21, 20 and 4 lines; the last page is not full and goes straight to
// the end of the list.
TEST_F(Listing, PagesOfTwentyOneThenTwentyWithMoreBetween) {
  std::vector<AccountFileRecord> accounts = ManyAccounts(45);
  // Fields wider than the listing's columns are shown whole and truthful.
  accounts[0].name = "A NAME OF THE FULL THIRTY CHAR";
  accounts[1].name = "";
  accounts[2].balance = -5;
  accounts[3].balance = 1234;
  accounts[4].year = 2005;
  Store(accounts);
  DoorSession door;
  StartAtMenu(door, 999);
  Type(door, "l");
  EXPECT_EQ(ReadUntil(door, "More? "),
            Chosen('L') + "\r\n\r\n" + ListedLines(accounts, 0, 21) + "\r\nMore? ");
  // These checks pin ListedLine itself to literal text, so a slip in the helper can't hide behind
  // a matching expectation. The first 34 characters are 30 of name, a blank and 3 of balance.
  EXPECT_EQ(ListedLine(accounts[0]).substr(0, 34), "A NAME OF THE FULL THIRTY CHAR   1");
  EXPECT_EQ(ListedLine(accounts[1]).substr(0, 34), std::string(30, '.') + "   2");
  EXPECT_EQ(ListedLine(accounts[2]).substr(30, 4), "  -5");
  EXPECT_EQ(ListedLine(accounts[3]).substr(30, 5), " 1234");
  Type(door, "x");   // only Y, N or ENTER answer
  Type(door, "\r");  // ENTER is Y
  // The text starts at the line feed, which shows that the "x" printed nothing and did not turn
  // the page.
  EXPECT_EQ(ReadUntil(door, "More? "), "\n" + ListedLines(accounts, 21, 41) + "\r\nMore? ");
  Type(door, "y");
  EXPECT_EQ(ReadUntil(door, kEndOfList), "\n" + ListedLines(accounts, 41, 45) + kEndOfList);
  Type(door, " ");
  EXPECT_EQ(ReadUntil(door, "Enter Option: "), "\r\n\r\n" + Menu("SYSOP", 0, 60));
  Type(door, "Q");
  EXPECT_EQ(WaitForExit(door), 0);
}

// Nine accounts are still unlisted when N is typed; the menu returns without them and without the
// end-of-list prompt.
TEST_F(Listing, NoAtMoreEndsTheListing) {
  const std::vector<AccountFileRecord> accounts = ManyAccounts(30);
  Store(accounts);
  DoorSession door;
  StartAtMenu(door, 999);
  Type(door, "L");
  ReadUntil(door, "More? ");
  Type(door, "n");
  EXPECT_EQ(ReadUntil(door, "Enter Option: "), "\n\r\n\r\n" + Menu("SYSOP", 0, 60));
  Type(door, "Q");
  EXPECT_EQ(WaitForExit(door), 0);
}

// The question comes after the 21st line whether or not anything follows, so 21 accounts ask and
// then show an empty page, while 20 end before the question.
TEST_F(Listing, TwentyOneAccountsAskOnceAndTwentyNever) {
  for (int count : {21, 20}) {
    SCOPED_TRACE(count);
    // SetUp already made a board, and the second count needs a clean one; TearDown removes the
    // last.
    RemoveBoard(board);
    board = MakeBoard();
    const std::vector<AccountFileRecord> accounts = ManyAccounts(count);
    Store(accounts);
    DoorSession door;
    StartAtMenu(door, 999);
    Type(door, "L");
    if (count == 21) {
      EXPECT_EQ(ReadUntil(door, "More? "),
                Chosen('L') + "\r\n\r\n" + ListedLines(accounts, 0, 21) + "\r\nMore? ");
      Type(door, "Y");
      EXPECT_EQ(ReadUntil(door, kEndOfList), "\n" + kEndOfList);
    } else {
      EXPECT_EQ(ReadUntil(door, kEndOfList),
                Chosen('L') + "\r\n\r\n" + ListedLines(accounts, 0, 20) + kEndOfList);
    }
    // This Q only answers "press a key"; the one after the menu quits.
    Type(door, "Q");
    ReadUntil(door, "Enter Option: ");
    Type(door, "Q");
    EXPECT_EQ(WaitForExit(door), 0);
  }
}

// With nothing to list the menu follows at once, without waiting for a key.
TEST_F(Listing, NoAccountsToList) {
  DoorSession door;
  StartAtMenu(door, 999);
  Type(door, "L");
  EXPECT_EQ(ReadUntil(door, "Enter Option: "),
            Chosen('L') + "\r\n\r\nThere are no users to list...\r\n\r\n" + Menu("SYSOP", 0, 60));
  Type(door, "Q");
  EXPECT_EQ(WaitForExit(door), 0);
}

// The level must equal 999, so one below and one above are both refused.
TEST_F(Listing, OnlyLevel999MayList) {
  Store(ManyAccounts(3));
  for (int level : {998, 1000}) {
    SCOPED_TRACE(level);
    DoorSession door;
    StartAtMenu(door, level);
    Type(door, "L");
    Type(door, "Q");
    // L and Q were typed together, and the output is the quit text from its first byte: the
    // refused L printed nothing.
    EXPECT_EQ(ReadUntil(door, "One second please...\r\n"), kQuit);
    EXPECT_EQ(WaitForExit(door), 0);
  }
}

}  // namespace
}  // namespace e2e
