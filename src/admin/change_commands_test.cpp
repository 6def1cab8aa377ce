// set, add, rename and delete: each change in the file and in the log, and
// each refusal leaving both as they were.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "accounts/account_file.h"
#include "admin/admin_test_fixture.h"
#include "admin/bank_rules.h"
#include "platform/testing_files.h"

namespace {

namespace pt = platform::testing;

// Each test starts from the same small bank and runs commands as a user would type them, then
// compares the records, the log and the output with what was expected.
class ChangeCommandsTest : public AdminTest {
 protected:
  void SetUp() override {
    AdminTest::SetUp();
    StartBank();
  }

  // Three accounts, the second name twice; no log yet.
  void StartBank() {
    // The records are numbered from 0, so the first JOHN SMITH is record 1. Record 2 has the same
    // name in other letters, so a change that lands on the wrong match shows up there.
    WriteAccounts({FixedTimeAccount("ANN", 10), FixedTimeAccount("JOHN SMITH", 45),
                   FixedTimeAccount("john smith", 7)});
    // With the old log gone, LogLines holds just what was logged since this call; the loop over
    // balance cases relies on that.
    std::filesystem::remove(Path("VORTAN.LOG"));
  }

  // The log option goes in front of the command's own words, so every change made through here
  // writes to the one log that the tests read.
  AdminRun Change(std::vector<std::string> args) {
    args.insert(args.begin(), {"--log", "VORTAN.LOG"});
    return Run(args);
  }
};

TEST_F(ChangeCommandsTest, BalancesSetAndAddedOnTheFirstMatch) {
  struct Case {
    std::vector<std::string> args;
    int32_t balance;  // JOHN SMITH's after the change
    std::string said;
  };
  const std::string max = std::to_string(kBalanceMax);
  const Case cases[] = {
      {{"set", " john smith", "30"}, 30, "JOHN SMITH set from 45 to 30 minutes"},
      {{"set", "JOHN SMITH", "0"}, 0, "JOHN SMITH set from 45 to 0 minutes"},
      {{"set", "JOHN SMITH", max}, kBalanceMax, "JOHN SMITH set from 45 to " + max + " minutes"},
      {{"add", "JOHN SMITH", "+5"}, 50, "JOHN SMITH added 5 minutes, 45 to 50"},
      {{"add", "JOHN SMITH", "-45"}, 0, "JOHN SMITH added -45 minutes, 45 to 0"},
      {{"add", "John Smith", "0"}, 45, "JOHN SMITH added 0 minutes, 45 to 45"},
  };
  // Each case gets a fresh bank, because all of them expect to start from a balance of 45.
  for (const Case& c : cases) {
    StartBank();
    const AdminRun run = Change(c.args);
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, c.said + "\n");
    const std::vector<AccountRecord> stored = ReadAccounts();
    ASSERT_EQ(stored.size(), 3u);
    ExpectSameAccount(stored[0], FixedTimeAccount("ANN", 10));
    // A changed balance also stamps the record with the current time, while the records on either
    // side must keep their fixed time.
    ExpectSameAccount(stored[1], StampedAtTestStart(FixedTimeAccount("JOHN SMITH", c.balance)));
    ExpectSameAccount(stored[2], FixedTimeAccount("john smith", 7));
    EXPECT_EQ(LogLines(), std::vector<std::string>{LogStart() + c.said});
  }
}

TEST_F(ChangeCommandsTest, RefusalsChangeNothing) {
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string err;
  };
  const std::string max = std::to_string(kBalanceMax);
  const std::string over = std::to_string(int64_t{kBalanceMax} + 1);
  const Case cases[] = {
      {{"set", "MARY", "5"}, 1, "no account named \"MARY\""},
      {{"add", "MARY", "5"}, 1, "no account named \"MARY\""},
      {{"add", "MARY", "-1", "--create"}, 1,
       "a balance of -1 minutes for \"MARY\" is outside 0 to " + max + " - nothing was changed"},
      {{"rename", "ANN", "BOB", "--create"}, 2, "rename does not take --create"},
      {{"set", "ANN", "-1"}, 1, "a balance of -1 minutes for \"ANN\" is outside 0 to " + max},
      {{"set", "ANN", over}, 1,
       "a balance of " + over + " minutes for \"ANN\" is outside 0 to " + max},
      {{"add", "ANN", "-11"}, 1,
       "a balance of -1 minutes for \"ANN\" is outside 0 to " + max + " - nothing was changed"},
      {{"add", "ANN", "2147483647"}, 1,
       "a balance of 2147483657 minutes for \"ANN\" is outside 0 to " + max +
           " - nothing was changed"},
      {{"set", "ANN", "ten"}, 2,
       "MINUTES must be a whole number of minutes within the 32-bit range, not \"ten\""},
      {{"add", "ANN", "2147483648"}, 2,
       "MINUTES must be a whole number of minutes within the 32-bit range, not \"2147483648\""},
      {{"rename", "ANN", "  JOHN SMITH"}, 1,
       "the name \"  JOHN SMITH\" is in the bank already (record 1) - nothing was changed"},
      {{"rename", "ANN", "?ANN"}, 1, "the name \"?ANN\" begins with ?, the mark of a free slot"},
      {{"rename", "ANN", std::string(31, 'x')}, 1,
       "the name \"" + std::string(31, 'x') + "\" is longer than 30 characters"},
      {{"rename", "MARY", "MAY"}, 1, "no account named \"MARY\""},
      {{"delete", "MARY"}, 1, "no account named \"MARY\""},
      {{"delete", "?"}, 1, "the name \"?\" begins with ?, the mark of a free slot"},
  };
  const std::string before = Read("VORTAN.DAT");
  for (const Case& c : cases) {
    const AdminRun run = Change(c.args);
    EXPECT_EQ(run.code, c.code) << c.err;
    EXPECT_EQ(run.err, "vortan-admin: " + c.err + "\n");
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(Read("VORTAN.DAT"), before);
  }
  EXPECT_FALSE(Exists("VORTAN.LOG"));
}

// --create makes the account a name lacks, as the door's first deposit
// does: in the first free slot, else at the end; a name that has one is
// changed as without it.
TEST_F(ChangeCommandsTest, CreateMakesTheAccountANameLacks) {
  struct Case {
    std::vector<std::string> args;
    std::string said;
    AccountRecord account;  // as stored afterwards
    std::size_t index;      // where
  };
  const auto stamped = [](std::string_view name, int32_t balance) {
    return StampedAtTestStart(FixedTimeAccount(name, balance));
  };
  const Case cases[] = {
      {{"set", "Mary", "5", "--create"}, "Mary created with 5 minutes", stamped("Mary", 5), 3},
      {{"add", "--create", "Mary", "+7"}, "Mary created with 7 minutes", stamped("Mary", 7), 3},
      {{"add", "Mary", "0", "--create"}, "Mary created with 0 minutes", stamped("Mary", 0), 3},
      {{"add", "ann", "-10", "--create"}, "ANN added -10 minutes, 10 to 0", stamped("ANN", 0), 0},
      {{"set", " ann ", "3", "--create"}, "ANN set from 10 to 3 minutes", stamped("ANN", 3), 0},
  };
  for (const bool withFreeSlot : {false, true}) {
    for (const Case& c : cases) {
      StartBank();
      if (withFreeSlot) Write("VORTAN.DAT", Read("VORTAN.DAT") + RecordBytes(FixedTimeAccount("?GONE", 0)));
      const AdminRun run = Change(c.args);
      EXPECT_EQ(run.code, 0) << run.err;
      EXPECT_EQ(run.out, c.said + "\n");
      const std::vector<AccountRecord> stored = ReadAccounts();
      ASSERT_EQ(stored.size(), withFreeSlot ? 4u : std::max<std::size_t>(3, c.index + 1));
      ExpectSameAccount(stored[c.index], c.account);
      EXPECT_EQ(LogLines(), std::vector<std::string>{LogStart() + c.said});
    }
  }
}

// A missing VORTAN.DAT is made for the new account, as the door makes it;
// not for a change that no new account could take, nor for a name that can
// be no account's.
TEST_F(AdminTest, CreateMakesTheBankWhenItTakesTheChange) {
  EXPECT_EQ(Run({"add", "--create", "Mary", "-1"}).code, 1);
  EXPECT_EQ(Run({"set", "--create", "?Mary", "1"}).code, 1);
  EXPECT_EQ(Run({"set", "--create", "  ", "1"}).err, "vortan-admin: the name \"  \" is empty\n");
  EXPECT_FALSE(Exists("VORTAN.DAT"));
  const AdminRun run = Run({"set", "Mary", "4", "--create"});
  EXPECT_EQ(run.code, 0) << run.err;
  ASSERT_EQ(ReadAccounts().size(), 1u);
  ExpectSameAccount(ReadAccounts()[0], StampedAtTestStart(FixedTimeAccount("Mary", 4)));
}

TEST_F(ChangeCommandsTest, RenameKeepsBalanceAndDate) {
  AdminRun run = Change({"rename", "ann", "Ann Jones"});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out, "ANN renamed to Ann Jones\n");
  // Unlike a balance change, a rename does not stamp the record, so the fixed time must still be
  // there.
  ExpectSameAccount(ReadAccounts()[0], FixedTimeAccount("Ann Jones", 10));
  // A new spelling of its own name is no clash.
  run = Change({"rename", "ann jones", "ANN JONES"});
  EXPECT_EQ(run.code, 0) << run.err;
  ExpectSameAccount(ReadAccounts()[0], FixedTimeAccount("ANN JONES", 10));
  // The name is now stored in exactly this spelling, so nothing is written or logged: three runs
  // leave two log lines.
  run = Change({"rename", "ann jones", "ANN JONES"});
  EXPECT_EQ(run.out, "ANN JONES keeps its name\n");
  EXPECT_EQ(LogLines(), (std::vector<std::string>{LogStart() + "ANN renamed to Ann Jones",
                                                  LogStart() + "Ann Jones renamed to ANN JONES"}));
}

// Only a "?" as the very first character marks a free slot, as the door
// takes it: a blank before it makes a name the door keeps an account for.
TEST_F(ChangeCommandsTest, ANameWithABlankBeforeTheQuestionMarkIsAName) {
  const AdminRun run = Change({"rename", "ANN", " ?ANN"});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out, "ANN renamed to  ?ANN\n");
  ExpectSameAccount(ReadAccounts()[0], FixedTimeAccount(" ?ANN", 10));
  EXPECT_NE(Run({"check"}).out.find("3 accounts, 0 free slots"), std::string::npos);
  EXPECT_EQ(AdjustAccountQuietly(5, " ?ANN"), 0);
  EXPECT_EQ(ReadAccounts()[0].Balance, 15) << "the door's account of the same name";
  EXPECT_EQ(Change({"set", " ?ann", "7"}).out, " ?ANN set from 15 to 7 minutes\n");
}

TEST_F(ChangeCommandsTest, RenamedNamesAreCodePage437) {
  // The two UTF-8 bytes of ö become the single byte 94 hex, both in the record and in the log
  // line, which is built from the stored name.
  EXPECT_EQ(Change({"rename", "ANN", "J\xc3\xb6rg"}).code, 0);
  EXPECT_EQ(ReadAccounts()[0].Name, "J\x94rg");
  EXPECT_EQ(LogLines().back(), LogStart() + "ANN renamed to J\x94rg");
}

// The deleted record is a free slot, which the door gives to the next new
// caller; the second JOHN SMITH, which the door never reached, now answers.
TEST_F(ChangeCommandsTest, DeleteLeavesAFreeSlotThatTheDoorReuses) {
  const AdminRun run = Change({"delete", "john smith"});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out, "JOHN SMITH deleted with 45 minutes\n");
  EXPECT_EQ(LogLines(), std::vector<std::string>{LogStart() + "JOHN SMITH deleted with 45 minutes"});
  std::vector<AccountRecord> stored = ReadAccounts();
  // Deleting clears the balance and stamps the time, but the old name stays readable behind the
  // mark.
  ExpectSameAccount(stored[1], StampedAtTestStart(FixedTimeAccount("?JOHN SMITH", 0)));
  EXPECT_NE(Run({"show", "JOHN SMITH"}).out.find("balance:     7 minutes"), std::string::npos);

  // The new caller must land in record 1 with the count still at three; a fourth record would mean
  // that the free slot was passed over.
  EXPECT_EQ(AdjustAccountQuietly(12, "NEW CALLER"), 0);
  stored = ReadAccounts();
  ASSERT_EQ(stored.size(), 3u);
  EXPECT_EQ(stored[1].Name, "NEW CALLER");
  EXPECT_EQ(stored[1].Balance, 12);
}

TEST_F(ChangeCommandsTest, AFullNameStaysWholeWhenDeleted) {
  const std::string full(30, 'N');
  WriteAccounts({FixedTimeAccount(full, 3)});
  EXPECT_EQ(Change({"delete", full}).code, 0);
  // The mark and 30 letters would make 31 characters, so the last letter is dropped to fit the
  // record.
  EXPECT_EQ(ReadAccounts()[0].Name, "?" + full.substr(0, 29));
}

// A change whose write the disk refuses ends with the run-time error exit,
// and the platform takes the write back: the file is as it was.
TEST_F(ChangeCommandsTest, AFailedWriteLeavesTheFileAsItWas) {
  const std::string before = Read("VORTAN.DAT");
  pt::DiskFullAfter(10);
  const AdminRun run = Change({"add", "ANN", "5"});
  // Room is given back before the checks, so that only the command itself meets the full disk.
  pt::DiskHasRoom();
  EXPECT_EQ(run.code, 101);
  EXPECT_EQ(Read("VORTAN.DAT"), before);
  // The run-time error is looked for in the console output, not in the text that the run returned.
  EXPECT_EQ(pt::TakeConsoleOutput(), "Runtime error 101 at WriteRecord VORTAN.DAT.\r\n");
}

}  // namespace
