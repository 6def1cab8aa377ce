// The sysop's listing: its lines, its pages and its answers.
#include "accounts/account_listing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "accounts/account_dir_test_fixture.h"
#include "platform/clock.h"
#include "platform/testing.h"
#include "support/file_holder.h"

namespace {

namespace pt = platform::testing;

// The first two line ends go out before ListAccounts looks at the open's result, so a failed open
// and a file with no whole record give this same text.
constexpr char kNoUsers[] = "\r\n\r\nThere are no users to list...\r\n\r\n";
constexpr char kEnd[] = "End of list - press a key to continue...";

TEST(AccountLineTest, LaysOutEachField) {
  struct Case {
    std::string name;
    int32_t balance;
    uint16_t year;
    // The balance is padded to at least 3 columns: 45 gets one blank in front, while -32768 keeps
    // all 6 characters and pushes the rest of the line right.
    std::string line;
  } cases[] = {
      {"JOHN SMITH", 45, 2026,
       "JOHN SMITH.................... " " 45 minutes - Last updated 07/03/26 at 09:05\r\n"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ1234", 0, 2005,
       "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234   0 minutes - Last updated 07/03/05 at 09:05\r\n"},
      {"", -5, 1999,
       ".............................. " " -5 minutes - Last updated 07/03/99 at 09:05\r\n"},
      {"BIG", 1234, 2000,
       "BIG........................... 1234 minutes - Last updated 07/03/00 at 09:05\r\n"},
      {"LOW", -32768, 2026,
       "LOW........................... -32768 minutes - Last updated 07/03/26 at 09:05\r\n"},
  };
  for (const Case& c : cases) {
    AccountRecord r = FixedTimeAccount(c.name, c.balance);
    // Only the year varies by case; month, day and time stay as FixedTimeAccount sets them. The
    // line shows year % 100 in two digits, so 2005 gives 05.
    r.Year = c.year;
    EXPECT_EQ(AccountLine(r), c.line);
  }
}

class AccountListingTest : public AccountDirTest {
 protected:
  // `count` records named USER 1 .. USER count.
  std::vector<AccountRecord> Users(int count) {
    std::vector<AccountRecord> records;
    for (int i = 1; i <= count; ++i) {
      // The balance equals the number in the name, so a skipped, repeated or misplaced record
      // changes the expected text.
      records.push_back(FixedTimeAccount("USER " + std::to_string(i), i));
    }
    return records;
  }
  // The lines of records first .. last (1-based).
  std::string Lines(const std::vector<AccountRecord>& records, int first, int last) {
    std::string text;
    for (int i = first; i <= last; ++i) text += AccountLine(records[i - 1]);
    return text;
  }
};

TEST_F(AccountListingTest, NoFileOrNoWholeRecordHasNoUsers) {
  ListAccounts();
  EXPECT_EQ(pt::TakeConsoleOutput(), kNoUsers);
  // These 50 bytes are less than one record, so the file opens but its record count is 0.
  Write("VORTAN.DAT", std::string(50, 'x'));
  ListAccounts();
  EXPECT_EQ(pt::TakeConsoleOutput(), kNoUsers);
}

// A refusal that is not another node's hold is not waited out.
TEST_F(AccountListingTest, AFileThatCannotBeOpenedHasNoUsers) {
  MakeDirectory("VORTAN.DAT");
  struct StillWaiting {};
  // If the open were retried for ever, this action would throw out of the wait after an hour on
  // the test clock, and the test would fail instead of hanging.
  pt::AtMs(platform::MonotonicMs() + 3600 * 1000, [](void*) { throw StillWaiting{}; }, nullptr);
  EXPECT_NO_THROW(ListAccounts());
  EXPECT_EQ(pt::TakeConsoleOutput(), kNoUsers);
}

TEST_F(AccountListingTest, TwentyRecordsNeedNoQuestion) {
  const std::vector<AccountRecord> records = Users(20);
  // The 4 stray bytes are no whole record, so the count stays 20, one short of the 21 lines that
  // bring the question.
  WriteAccounts(records, "torn");
  pt::PushKeys("z");
  ListAccounts();
  EXPECT_EQ(pt::TakeConsoleOutput(),
            "\r\n\r\n" + Lines(records, 1, 20) + kEnd + "\r\n\r\n");
}

TEST_F(AccountListingTest, MoreComesAfterTwentyOneLinesAndThenEveryTwenty) {
  // 45 records make pages of 21, 20 and 4: the line count restarts at 1, not 0, after each
  // question.
  const std::vector<AccountRecord> records = Users(45);
  WriteAccounts(records);
  pt::PushKeys("x\ry" "k");  // x is dropped, ENTER goes on, y goes on, k ends
  ListAccounts();
  EXPECT_EQ(pt::TakeConsoleOutput(), "\r\n\r\n" + Lines(records, 1, 21) + "\r\nMore? \n" +
                                         Lines(records, 22, 41) + "\r\nMore? \n" +
                                         Lines(records, 42, 45) + kEnd + "\r\n\r\n");
}

TEST_F(AccountListingTest, TwentyOneRecordsAskOnceBeforeTheEnd) {
  const std::vector<AccountRecord> records = Users(21);
  WriteAccounts(records);
  pt::PushKeys("Y ");
  ListAccounts();
  EXPECT_EQ(pt::TakeConsoleOutput(),
            "\r\n\r\n" + Lines(records, 1, 21) + "\r\nMore? \n" + kEnd + "\r\n\r\n");
}

TEST_F(AccountListingTest, NoEndsTheListingAtOnce) {
  const std::vector<AccountRecord> records = Users(30);
  WriteAccounts(records);
  // One key is enough, since N returns without the end prompt.
  pt::PushKeys("n");
  ListAccounts();
  EXPECT_EQ(pt::TakeConsoleOutput(), "\r\n\r\n" + Lines(records, 1, 21) + "\r\nMore? \n\r\n\r\n");
}

TEST_F(AccountListingTest, WaitsForAFileHeldByAnotherNode) {
  const std::vector<AccountRecord> records = Users(2);
  WriteAccounts(records);
  FileHolder holder = HoldFile("VORTAN.DAT", 0x12);
  ASSERT_EQ(holder.openResult, 0);
  const uint64_t start = platform::MonotonicMs();
  // The hold lasts 60 seconds, well past the 10 or so after which a lookup or change gives up; the
  // listing must outwait it.
  pt::AtMs(start + 60000, ReleaseFileAction, &holder);
  pt::PushKeys(" ");
  ListAccounts();
  ReleaseFile(holder);
  EXPECT_GE(platform::MonotonicMs() - start, 60000u);
  EXPECT_EQ(pt::TakeConsoleOutput(), "\r\n\r\n" + Lines(records, 1, 2) + kEnd + "\r\n\r\n");
}

}  // namespace
