// backup writes a copy of the bank's whole records, read under the read
// hold and written whole; restore makes the bank that copy again, whole;
// import --replace of a backup takes its accounts back into the bank as
// it is.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "accounts/account_file.h"
#include "admin/admin_test_fixture.h"
#include "platform/testing_files.h"
#include "support/host_files.h"

namespace {

namespace pt = platform::testing;
namespace fs = std::filesystem;

class BackupTest : public AdminTest {
 protected:
  void SetUp() override {
    AdminTest::SetUp();
    WriteAccounts({FixedTimeAccount("ANN", 10), FixedTimeAccount("?OLD", 0),
                   FixedTimeAccount("BOB", 20)});
    bank_ = Read("VORTAN.DAT");
    MakeDirectory("SAVE");
  }

  AdminRun Logged(std::vector<std::string> args) {
    args.insert(args.begin(), {"--log", "VORTAN.LOG"});
    return Run(args);
  }

  std::string bank_;
};

TEST_F(BackupTest, ABackupIsTheBanksWholeRecordsWrittenWhole) {
  AdminRun run = Run({"backup", "SAVE\\BANK.BAK"});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out, "backed up VORTAN.DAT to SAVE\\BANK.BAK: 3 records, 2 accounts, 30 minutes\n");
  EXPECT_EQ(Read("SAVE/BANK.BAK"), bank_);
  EXPECT_FALSE(Exists("VORTAN.LOG")) << "a backup changes nothing";

  // Again over the old backup: replaced whole, its mode kept; a torn tail
  // of the bank is left out and said.
  ASSERT_TRUE(SetFileMode(Path("SAVE/BANK.BAK"), 0600));
  WriteAccounts({FixedTimeAccount("ANN", 11)}, "TORN");
  run = Run({"backup", "SAVE\\BANK.BAK"});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out,
            "backed up VORTAN.DAT to SAVE\\BANK.BAK: 1 record, 1 account, 11 minutes\n"
            "left out: a torn tail of 4 bytes after the last whole record (see check)\n");
  EXPECT_EQ(Read("SAVE/BANK.BAK"), RecordBytes(FixedTimeAccount("ANN", 11)));
  const FileLook look = LookAtName(Path("SAVE/BANK.BAK"));
  ASSERT_TRUE(look.found);
  EXPECT_EQ(look.permissions, 0600u);
  EXPECT_FALSE(Exists("SAVE/BANK.$$$"));
}

// The copy is what the bank held at the read: a door's move made once the
// backup has let the bank go is not in it.
TEST_F(BackupTest, TheCopyIsTheBankAsReadUnderTheHold) {
  pt::AfterClose("VORTAN.DAT", [] { EXPECT_EQ(AdjustAccountQuietly(5, "ANN"), 0); });
  ASSERT_EQ(Run({"backup", "SAVE\\BANK.BAK"}).code, 0);
  EXPECT_EQ(Read("SAVE/BANK.BAK"), bank_);
  EXPECT_EQ(ReadAccounts()[0].Balance, 15);
}

TEST_F(BackupTest, ABackupThatCannotBeWrittenLeavesTheOldOneAsItWas) {
  Write("SAVE/BANK.BAK", "an older backup");
  pt::DiskFullAfter(51);
  AdminRun run = Run({"backup", "SAVE\\BANK.BAK"});
  pt::DiskHasRoom();
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.err, "vortan-admin: SAVE\\BANK.BAK cannot be written whole: 29: Write fault - it "
                     "is as it was\n");
  EXPECT_EQ(Read("SAVE/BANK.BAK"), "an older backup");
  pt::DiskFullAfter(0);
  run = Run({"backup", "SAVE\\NEW.BAK"});
  pt::DiskHasRoom();
  EXPECT_EQ(run.code, 1);
  EXPECT_FALSE(Exists("SAVE/NEW.BAK")) << "the file made for the backup is taken away";
  run = Run({"backup", "NODIR\\BANK.BAK"});
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.err, "vortan-admin: NODIR\\BANK.BAK cannot be written whole: 3: Path not found - "
                     "it is as it was\n");
  fs::remove(Path("VORTAN.DAT"));
  EXPECT_EQ(Run({"backup", "SAVE\\BANK.BAK"}).code, 1) << "no bank, no backup";
}

TEST_F(BackupTest, RestoreMakesTheBankTheBackupWhole) {
  ASSERT_EQ(Run({"backup", "SAVE\\BANK.BAK"}).code, 0);
  WriteAccounts({FixedTimeAccount("ANN", 99), FixedTimeAccount("CAROL", 5),
                 FixedTimeAccount("BOB", 1), FixedTimeAccount("DAN", 2)});
  const AdminRun run = Logged({"restore", "SAVE\\BANK.BAK"});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out, "restored VORTAN.DAT from SAVE\\BANK.BAK: 3 records, 2 accounts, 30 minutes; "
                     "it held 4 records, 4 accounts, 107 minutes\n");
  EXPECT_EQ(Read("VORTAN.DAT"), bank_);
  EXPECT_EQ(LogLines(), std::vector<std::string>{
                            LogStart() + "VORTAN.DAT restored from SAVE\\BANK.BAK: 3 records, 2 "
                                         "accounts, 30 minutes; it held 4 records, 4 accounts, "
                                         "107 minutes"});
  // Into a board without a bank, and over a file that is no account file.
  fs::remove(Path("VORTAN.DAT"));
  EXPECT_EQ(Run({"restore", "SAVE\\BANK.BAK"}).code, 0);
  EXPECT_EQ(Read("VORTAN.DAT"), bank_);
  Write("VORTAN.DAT", std::string(51, '\xff'));
  EXPECT_EQ(Run({"restore", "SAVE\\BANK.BAK"}).code, 0);
  EXPECT_EQ(Read("VORTAN.DAT"), bank_);
}

TEST_F(BackupTest, RestoreTakesOnlyABackup) {
  struct Case {
    std::string bytes;
    std::string why;
  };
  AccountRecord bad = FixedTimeAccount("BAD", 1);
  bad.Month = 13;
  const Case cases[] = {
      {"vortan-admin backup being written\r\n",
       "35 bytes, not a whole number of 51-byte records"},
      {bank_ + "TORN", "157 bytes, not a whole number of 51-byte records"},
      {bank_ + RecordBytes(bad), "record 3 (\"BAD\") is no account record: a month of 13 (1 to 12)"},
  };
  WriteAccounts({FixedTimeAccount("CAROL", 5)});
  const std::string before = Read("VORTAN.DAT");
  for (const Case& c : cases) {
    Write("SAVE/BANK.BAK", c.bytes);
    const AdminRun run = Run({"restore", "SAVE\\BANK.BAK"});
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.err, "vortan-admin: SAVE\\BANK.BAK is not a backup of VORTAN.DAT: " + c.why +
                           " - nothing was changed\n");
    EXPECT_EQ(Read("VORTAN.DAT"), before);
  }
}

// import --replace of a backup: the backup's accounts take their balances
// back, the ones it lacks are added, and accounts made since stay.
TEST_F(BackupTest, ImportReplaceOfABackupTakesItsAccountsBack) {
  ASSERT_EQ(Run({"backup", "SAVE\\BANK.BAK"}).code, 0);
  WriteAccounts({FixedTimeAccount("BOB", 1), FixedTimeAccount("CAROL", 5)});
  AdminRun run = Run({"import", "SAVE\\BANK.BAK"});
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.err, "vortan-admin: SAVE\\BANK.BAK record 2: \"BOB\" is in the bank already "
                     "(record 0; --replace replaces it) - nothing was imported\n");
  run = Run({"import", "SAVE\\BANK.BAK", "--replace"});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out, "imported 2 accounts from SAVE\\BANK.BAK: 1 new, 1 replaced\n");
  const std::vector<AccountRecord> stored = ReadAccounts();
  ASSERT_EQ(stored.size(), 3u);
  ExpectSameAccount(stored[0], FixedTimeAccount("BOB", 20));
  ExpectSameAccount(stored[1], FixedTimeAccount("CAROL", 5));
  ExpectSameAccount(stored[2], FixedTimeAccount("ANN", 10));
}

}  // namespace
