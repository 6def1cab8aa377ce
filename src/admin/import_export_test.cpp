// import and export: accounts moved between banks whole, and every bad
// import refused with nothing changed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "accounts/account_file.h"
#include "admin/admin_test_fixture.h"
#include "admin/bank_rules.h"
#include "platform/testing_files.h"

namespace {

namespace pt = platform::testing;

// Runs the import and export commands against small banks and compares exit codes, messages, log
// lines and stored records. ImportTest lays down three records before its tests, so the record
// numbers they expect rest on that layout. The round trips on AdminTest build their own bank,
// export it and import the output into an empty directory. Where an import must fail, the bank's
// bytes are compared before and after, because the message alone would not prove that nothing was
// written.
constexpr const char* kHeader = "name,balance,last_change\n";

class ImportTest : public AdminTest {
 protected:
  // The free slot stands between two accounts, so a filled slot can be told from an appended
  // record: the first new account belongs in record 1, the second in record 3.
  void SetUp() override {
    AdminTest::SetUp();
    WriteAccounts({FixedTimeAccount("ANN", 10), FixedTimeAccount("?OLD", 0),
                   FixedTimeAccount("BOB", 20)});
  }

  // Options follow the file name, so --replace comes after its operand. The log is named
  // explicitly, which lets tests check both its lines and its absence.
  AdminRun Import(const std::string& csv, std::vector<std::string> options = {}) {
    Write("in.csv", csv);
    std::vector<std::string> args = {"--log", "VORTAN.LOG", "import", "in.csv"};
    args.insert(args.end(), options.begin(), options.end());
    return Run(args);
  }
};

// The second name is quoted for its comma, and its two UTF-8 bytes C3 A9 must be stored as the
// single code page 437 byte 82.
TEST_F(ImportTest, NewAccountsGoToFreeSlotsFirstThenTheEnd) {
  const AdminRun run = Import(std::string(kHeader) +
                              "CAROL,5,2025-02-03 04:05:06\n\"D\xc3\xa9, Jr\",0,2026-07-03 09:05:30\n");
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out, "imported 2 accounts from in.csv: 2 new, 0 replaced\n");
  const std::vector<AccountRecord> stored = ReadAccounts();
  ASSERT_EQ(stored.size(), 4u);
  AccountRecord carol = FixedTimeAccount("CAROL", 5);
  // The csv carries no weekday, so the import works it out: 3 February 2025 is a Monday, stored as
  // 1.
  carol.Year = 2025, carol.Month = 2, carol.Day = 3, carol.DayOfWeek = 1;
  carol.Hour = 4, carol.Minute = 5, carol.Second = 6, carol.Hundredths = 0;
  ExpectSameAccount(stored[1], carol);
  AccountRecord d = FixedTimeAccount("D\x82, Jr", 0);
  // A stamp without a fraction is stored with hundredths 0, unlike the fixture's fixed time.
  d.Hundredths = 0;
  ExpectSameAccount(stored[3], d);
  EXPECT_EQ(LogLines(), (std::vector<std::string>{LogStart() + "CAROL imported with 5 minutes",
                                                  LogStart() + "D\x82, Jr imported with 0 minutes"}));
}

TEST_F(ImportTest, ANameInTheBankRefusesTheWholeImportUnlessReplaced) {
  const std::string csv = std::string(kHeader) + "CAROL,5,\n ann ,99,2026-01-01 00:00:00\n";
  const std::string before = Read("VORTAN.DAT");
  AdminRun run = Import(csv);
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.err,
            "vortan-admin: in.csv line 3: \" ann \" is in the bank already (record 0; --replace "
            "replaces it) - nothing was imported\n");
  EXPECT_EQ(Read("VORTAN.DAT"), before);
  EXPECT_FALSE(Exists("VORTAN.LOG"));

  run = Import(csv, {"--replace"});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out, "imported 2 accounts from in.csv: 1 new, 1 replaced\n");
  const std::vector<AccountRecord> stored = ReadAccounts();
  EXPECT_EQ(stored[0].Name, "ANN");  // the stored name keeps its form
  EXPECT_EQ(stored[0].Balance, 99);
  EXPECT_EQ(stored[0].Year, 2026);
  EXPECT_EQ(stored[0].Day, 1);
  // CAROL's last change is empty in the csv, so the record gets the time of the import.
  ExpectSameAccount(stored[1], StampedAtTestStart(FixedTimeAccount("CAROL", 5)));
  // Log lines follow the order of the rows, not of the records: CAROL's line is 0 and ANN's is 1.
  EXPECT_EQ(LogLines().at(1), LogStart() + "ANN replaced by import: 10 to 99 minutes");
}

// " ?OLD" is a name, and the free slot "?OLD" no account of it: the import
// makes a new account, in that free slot as in any other.
TEST_F(ImportTest, ANameWithABlankBeforeTheQuestionMarkIsANewAccount) {
  // With --replace a wrong match would not be refused but counted as replaced, so the count of 1
  // new is what proves there was no match.
  const AdminRun run = Import(std::string(kHeader) + " ?OLD,5,\n", {"--replace"});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out, "imported 1 account from in.csv: 1 new, 0 replaced\n");
  const std::vector<AccountRecord> stored = ReadAccounts();
  ASSERT_EQ(stored.size(), 3u);
  ExpectSameAccount(stored[1], StampedAtTestStart(FixedTimeAccount(" ?OLD", 5)));
  EXPECT_EQ(LogLines(), std::vector<std::string>{LogStart() + " ?OLD imported with 5 minutes"});
}

// Each of these files fails while its rows are being read, before the bank is opened.
TEST_F(ImportTest, BadFilesAreRefusedWithTheirLine) {
  struct Case {
    std::string csv;
    std::string err;
  };
  const std::string h = kHeader;
  const std::string max = "2147483647";
  // Several cases sit just past a limit: 31 characters against 30, and 2147483648 against the
  // largest signed 32-bit value. An empty name and one of blanks count as the same name. The
  // fraction ".5" fails because hundredths need two digits. An unclosed quote is reported on the
  // line where its row begins.
  const Case cases[] = {
      {"", "line 1: the header must be name,balance,last_change"},
      {"name,minutes\nA,1\n", "line 1: the header must be name,balance,last_change"},
      {h + "CAROL,5\n", "line 2: 2 fields, not the 3 of name,balance,last_change"},
      {h + "\xe2\x82\xac,5,\n", "line 2: the name \"\xe2\x82\xac\" cannot be written in code page 437"},
      {h + ",1,\n   ,5,\n", "line 3: \"   \" has the name of line 2"},
      {h + std::string(31, 'x') + ",5,\n",
       "line 2: the name \"" + std::string(31, 'x') + "\" is longer than 30 characters"},
      {h + "?X,5,\n", "line 2: the name \"?X\" begins with ?, the mark of a free slot"},
      {h + "A,-1,\n", "line 2: the balance \"-1\" is not a number of minutes from 0 to " + max},
      {h + "A,lots,\n", "line 2: the balance \"lots\" is not a number of minutes from 0 to " + max},
      {h + "A,2147483648,\n",
       "line 2: the balance \"2147483648\" is not a number of minutes from 0 to " + max},
      {h + "A,1,2026-02-30 00:00:00\n",
       "line 2: the last change \"2026-02-30 00:00:00\" is not a date and time such as "
       "2026-07-03 09:05:30"},
      {h + "A,1,2026-01-01 00:00:00.5\n",
       "line 2: the last change \"2026-01-01 00:00:00.5\" is not a date and time such as "
       "2026-07-03 09:05:30"},
      {h + "A,1,yesterday\n",
       "line 2: the last change \"yesterday\" is not a date and time such as 2026-07-03 09:05:30"},
      {h + "CAROL,1,\ncarol ,2,\n", "line 3: \"carol \" has the name of line 2"},
      {h + "\"CAROL,1,\n", "line 2: a quoted field is not closed"},
  };
  const std::string before = Read("VORTAN.DAT");
  for (const Case& c : cases) {
    const AdminRun run = Import(c.csv);
    EXPECT_EQ(run.code, 1) << c.err;
    EXPECT_EQ(run.err, "vortan-admin: in.csv " + c.err + " - nothing was imported\n");
    EXPECT_EQ(Read("VORTAN.DAT"), before);
  }
  EXPECT_FALSE(Exists("VORTAN.LOG"));
  // A file that cannot be opened is refused by the reader itself, so its message lacks the closing
  // words about nothing being imported.
  const AdminRun missing = Run({"import", "none.csv"});
  EXPECT_EQ(missing.code, 1);
  EXPECT_EQ(missing.err, "vortan-admin: none.csv cannot be read: 2: File not found\n");
}

// Many records in one write: a disk that cannot take it leaves none of them.
TEST_F(ImportTest, AnImportTheDiskCannotTakeLeavesNothing) {
  // The first of the 50 accounts fills the free slot and the other 49 extend the bank, far more
  // than the ten records' room allowed below.
  std::string csv = kHeader;
  for (int i = 0; i < 50; ++i) csv += "CALLER " + std::to_string(i) + ",1,\n";
  // The csv is written before the disk limit is set; otherwise the limit would count against the
  // input file too.
  Write("in.csv", csv);
  const std::string before = Read("VORTAN.DAT");
  pt::DiskFullAfter(kAccountRecordSize * 10);
  const AdminRun run = Run({"import", "in.csv"});
  // Room is given back before the checks, so a failing expectation cannot leave the limit in
  // force.
  pt::DiskHasRoom();
  EXPECT_EQ(run.code, 101);
  EXPECT_EQ(Read("VORTAN.DAT"), before);
}

// Free slots, which only this program makes, are left out of an export;
// the accounts keep their order.
TEST_F(AdminTest, ExportThenImportMovesABankToANewBoard) {
  // This name needs every part of the csv form: a control character, doubled quotes, a comma, and
  // bytes above 7F that change between code page 437 and UTF-8.
  const AccountRecord odd = FixedTimeAccount("\x01 \"Q\", \x94\xe1", 7);
  const AccountRecord plain = FixedTimeAccount("PLAIN", kBalanceMax);
  WriteAccounts({odd, FixedTimeAccount("?FREE", 0), plain});
  const AdminRun exported = Run({"export"});
  ASSERT_EQ(exported.code, 0);
  Write("bank.csv", exported.out);
  // The new directory holds no bank, so the import has to create one.
  MakeDirectory("NEW");
  const AdminRun imported = Run({"--bank", "NEW", "import", "bank.csv"});
  EXPECT_EQ(imported.code, 0) << imported.err;
  const std::vector<AccountRecord> moved = WholeAccounts(Read("NEW/VORTAN.DAT"));
  // With the free slot left out, PLAIN moves from record 2 to record 1.
  ASSERT_EQ(moved.size(), 2u);
  ExpectSameAccount(moved[0], odd);
  ExpectSameAccount(moved[1], plain);
}

// A bank as the door makes it comes back byte for byte: names of every byte
// value (a NUL inside one, an empty one, blanks at the ends), the
// hundredths of each change, and a balance above what set takes (a board
// whose /M is higher).
TEST_F(AdminTest, ABankTheDoorMadeComesBackByteForByteThroughExportAndImport) {
  // The length 3 is given because a plain literal would end at the NUL.
  std::vector<std::string> names = {"", std::string("A\0B", 3), "  padded  ", "John Smith"};
  // Bytes 1 to 255 are cut into names of at most 30, the longest a name may be: eight full ones
  // and a last one of 15. None begins with the question mark, which would make it a free slot.
  for (int first = 1; first < 256; first += 30) {
    std::string name;
    for (int c = first; c < first + 30 && c < 256; ++c) name += static_cast<char>(c);
    names.push_back(name);
  }
  uint8_t hundredths = 3;
  for (const std::string& name : names) {
    pt::SetTime(9, 5, 30, hundredths);
    // Steps of 37 modulo 100 give 3, 40, 77, 14 and so on, a different value for each name, with 3
    // testing the leading zero.
    hundredths = static_cast<uint8_t>((hundredths + 37) % 100);
    ASSERT_EQ(AdjustAccountQuietly(5, name), 0);
  }
  Write("VORTAN.DAT", Read("VORTAN.DAT") + RecordBytes(FixedTimeAccount("RICH", kBalanceMax + 60)));
  const AdminRun exported = Run({"export"});
  ASSERT_EQ(exported.code, 0) << exported.err;
  Write("bank.csv", exported.out);
  MakeDirectory("NEW");
  const AdminRun imported = Run({"--bank", "NEW", "import", "bank.csv"});
  EXPECT_EQ(imported.code, 0) << imported.err;
  EXPECT_EQ(WholeAccounts(Read("NEW/VORTAN.DAT")).size(), names.size() + 1);
  // Equal bytes can be expected only because this bank has no free slots, so every record keeps
  // its place.
  EXPECT_EQ(Read("NEW/VORTAN.DAT"), Read("VORTAN.DAT"));
}

}  // namespace
