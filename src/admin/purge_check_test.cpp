// purge and check: which records they touch, and that check --repair
// touches none but a torn tail.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "admin/admin_test_fixture.h"
#include "admin/bank_rules.h"

namespace {

// `name` last changed on that day at 09:05:30.25.
AccountRecord ChangedOn(const std::string& name, int32_t balance, uint16_t year, uint16_t month,
                        uint16_t day) {
  // FixedTimeAccount stamps 2026-07-03 09:05:30.25; only the date is replaced here, so the time of
  // day stays the same in each record made this way.
  AccountRecord r = FixedTimeAccount(name, balance);
  r.Year = year;
  r.Month = month;
  r.Day = day;
  return r;
}

// The ages sit right at the limits the tests use. Counted back from 2026-01-05, EDGE is exactly 30
// days old (25 to the end of December plus 5), RECENT 29, TODAY 0 and OLD exactly 400 (365 plus
// 35). ?FREE is older still, but it is a free slot, which purge must pass over.
class PurgeTest : public AdminTest {
 protected:
  // The test clock's today is 2026-01-05.
  void SetUp() override {
    AdminTest::SetUp();
    WriteAccounts({ChangedOn("OLD", 40, 2024, 12, 1), ChangedOn("EDGE", 5, 2025, 12, 6),
                   ChangedOn("?FREE", 0, 2000, 1, 1), ChangedOn("RECENT", 9, 2025, 12, 7),
                   ChangedOn("TODAY", 1, 2026, 1, 5)});
  }
};

// An age equal to the limit counts as unused, so EDGE goes at 30 days while RECENT stays at 29.
TEST_F(PurgeTest, AccountsUnchangedForNDaysOrMoreBecomeFreeSlots) {
  const AdminRun run = Run({"--log", "VORTAN.LOG", "purge", "--unused-days", "30"});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out,
            "purged OLD with 40 minutes, last changed 2024-12-01 09:05:30\n"
            "purged EDGE with 5 minutes, last changed 2025-12-06 09:05:30\n"
            "2 accounts unused for 30 days or more purged\n");
  const std::vector<AccountRecord> stored = ReadAccounts();
  // Purged accounts keep their places in the file, so the count stays at five; the assertion also
  // stops the test before the indexing below could run past the end.
  ASSERT_EQ(stored.size(), 5u);
  // A freed slot keeps its old name behind a ?, loses its minutes and is stamped with the time of
  // the purge.
  ExpectSameAccount(stored[0], StampedAtTestStart(FixedTimeAccount("?OLD", 0)));
  ExpectSameAccount(stored[1], StampedAtTestStart(FixedTimeAccount("?EDGE", 0)));
  // Had purge freed this slot again, its stamp would no longer be of the year 2000.
  ExpectSameAccount(stored[2], ChangedOn("?FREE", 0, 2000, 1, 1));
  ExpectSameAccount(stored[3], ChangedOn("RECENT", 9, 2025, 12, 7));
  EXPECT_EQ(LogLines(),
            (std::vector<std::string>{
                LogStart() + "OLD purged with 40 minutes, last changed 2024-12-01 09:05:30",
                LogStart() + "EDGE purged with 5 minutes, last changed 2025-12-06 09:05:30"}));
}

// OLD is exactly 400 days old, so the dry run is held to the same limit as a real purge. A log is
// named on the command line, yet no log file may be made.
TEST_F(PurgeTest, ADryRunChangesNothing) {
  const std::string before = Read("VORTAN.DAT");
  const AdminRun run = Run({"--log", "VORTAN.LOG", "purge", "--unused-days", "400", "--dry-run"});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out,
            "would purge OLD with 40 minutes, last changed 2024-12-01 09:05:30\n"
            "1 account unused for 400 days or more would be purged (a dry run: nothing was "
            "changed)\n");
  EXPECT_EQ(Read("VORTAN.DAT"), before);
  EXPECT_FALSE(Exists("VORTAN.LOG"));
}

// This is a real purge, yet with nothing to free it must neither change the bank nor create the
// log.
TEST_F(PurgeTest, NothingOldEnoughChangesNothing) {
  const std::string before = Read("VORTAN.DAT");
  const AdminRun run = Run({"--log", "VORTAN.LOG", "purge", "--unused-days", "36500"});
  EXPECT_EQ(run.out, "0 accounts unused for 36500 days or more purged\n");
  EXPECT_EQ(Read("VORTAN.DAT"), before);
  EXPECT_FALSE(Exists("VORTAN.LOG"));
}

TEST_F(AdminTest, CheckNamesEachFaultAndExitsWith4) {
  struct Case {
    std::string bytes;
    std::vector<std::string> found;
  };
  // The first byte of a record is its name length. At 31 it is one past the limit, and the message
  // shows 30 characters of the name: ANN and 27 NULs.
  std::string badLength = RecordBytes(FixedTimeAccount("ANN", 1));
  badLength[0] = 31;
  AccountRecord badMonth = FixedTimeAccount("BOB", 1);
  badMonth.Month = 13;
  // A month of 0 lies outside the 1 to 12 asked of an account, but in a free slot it must give no
  // finding.
  AccountRecord freeWithNoDate = FixedTimeAccount("?", 0);
  freeWithNoDate.Month = 0;
  const Case cases[] = {
      {RecordBytes(FixedTimeAccount("ANN", 1)) + RecordBytes(freeWithNoDate), {}},
      {RecordBytes(FixedTimeAccount("ANN", 1)) + "torn", {"a torn tail: 4 bytes after the last whole record (1 whole records)"}},
      {badLength, {"record 0 (\"ANN" + NulGlyphs(27) +
                   "\") is no account record: a name length of 31 (at most 30)"}},
      {RecordBytes(badMonth), {"record 0 (\"BOB\") is no account record: a month of 13 (1 to 12)"}},
      {RecordBytes(FixedTimeAccount("ANN", 1)) + RecordBytes(FixedTimeAccount(" ann ", 2)),
       {"record 1 (\" ann \") has the name of record 0: the door never reaches it"}},
      // Names are matched trimmed: "" and "   " are one name to the door.
      {RecordBytes(FixedTimeAccount("", 1)) + RecordBytes(FixedTimeAccount("   ", 2)),
       {"record 1 (\"   \") has the name of record 0: the door never reaches it"}},
      {RecordBytes(FixedTimeAccount("ANN", -30)), {"record 0 (\"ANN\") has a negative balance of -30"}},
      {RecordBytes(FixedTimeAccount("ANN", kBalanceMax + 1)),
       {"record 0 (\"ANN\") has " + std::to_string(kBalanceMax + 1) +
        " minutes, more than the door handles (" + std::to_string(kBalanceMax) + ")"}},
  };
  for (const Case& c : cases) {
    Write("VORTAN.DAT", c.bytes);
    const AdminRun run = Run({"check"});
    EXPECT_EQ(run.code, c.found.empty() ? 0 : 4);
    std::string found;
    for (const std::string& line : c.found) found += "found: " + line + "\n";
    // The leading line end ties the finding to the start of a line, and the count must follow
    // directly, so a further finding after it breaks the match.
    EXPECT_NE(run.out.find("\n" + found + (c.found.empty() ? "no faults\n" : "1 fault\n")),
              std::string::npos)
        << run.out;
    EXPECT_EQ(Read("VORTAN.DAT"), c.bytes);
  }
}

TEST_F(AdminTest, CheckSaysWhatTheFileHolds) {
  WriteAccounts({FixedTimeAccount("ANN", 1), FixedTimeAccount("?", 0)});
  const AdminRun run = Run({"check"});
  EXPECT_EQ(run.out,
            "VORTAN.DAT: 102 bytes, 2 whole records: 1 account, 1 free slot\nno faults\n");
  EXPECT_EQ(Run({"--bank", "C:\\NONE", "check"}).err,
            "vortan-admin: no directory C:\\NONE (host path " + HostPath("NONE") + ")\n");
  // An empty file is a bank with no accounts, not a missing one, so check reports no faults.
  Write("VORTAN.DAT", "");
  EXPECT_EQ(Run({"check"}).out,
            "VORTAN.DAT: 0 bytes, 0 whole records: 0 accounts, 0 free slots\nno faults\n");
}

// --repair cuts a torn tail and nothing else: a bad record, a duplicate and
// a negative balance stay byte for byte.
TEST_F(AdminTest, RepairCutsOnlyTheTornTail) {
  // Three whole records of 51 bytes carry one fault each, and 17 stray bytes follow: 170 bytes in
  // all, to be cut back to 153.
  std::string whole = RecordBytes(FixedTimeAccount("ANN", -5)) +
                      RecordBytes(FixedTimeAccount("ann", 3));
  whole += RecordBytes(FixedTimeAccount("BOB", 1));
  whole[2 * kAccountRecordSize] = 40;  // BOB's name length
  Write("VORTAN.DAT", whole + std::string(17, 'x'));
  AdminRun run = Run({"--log", "VORTAN.LOG", "check", "--repair"});
  // The tail is gone after the repair, but the three findings in whole records remain, so the exit
  // code is still 4.
  EXPECT_EQ(run.code, 4);
  EXPECT_NE(run.out.find("found: a torn tail: 17 bytes after the last whole record (3 whole records)\n"
                         "repaired: VORTAN.DAT cut by 17 bytes of a torn tail to 3 whole records\n"
                         "left as found: 3 findings that --repair never changes (whole records stay as they are)\n"
                         "3 faults\n"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(Read("VORTAN.DAT"), whole);
  EXPECT_EQ(LogLines(), std::vector<std::string>{
                            LogStart() + "VORTAN.DAT cut by 17 bytes of a torn tail to 3 whole records"});

  // With the tail already cut, a second repair finds nothing to do and must add no line to the
  // log.
  run = Run({"--log", "VORTAN.LOG", "check", "--repair"});
  EXPECT_NE(run.out.find("repaired: nothing (only a torn tail and unfinished moves are repaired)\n"),
            std::string::npos);
  EXPECT_EQ(Read("VORTAN.DAT"), whole);
  EXPECT_EQ(LogLines().size(), 1u);
}

TEST_F(AdminTest, RepairOfATornTailAloneLeavesNoFault) {
  Write("VORTAN.DAT", RecordBytes(FixedTimeAccount("ANN", 5)) + "xx");
  const AdminRun run = Run({"check", "--repair"});
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(Read("VORTAN.DAT"), RecordBytes(FixedTimeAccount("ANN", 5)));
  // The last ten characters are exactly "no faults" and its line end: a tail that was repaired no
  // longer counts as a fault.
  EXPECT_EQ(run.out.substr(run.out.size() - 10), "no faults\n");
}

}  // namespace
