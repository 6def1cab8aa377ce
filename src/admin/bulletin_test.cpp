// bulletin: the biggest savers in the two forms a board shows, each within
// a caller's screen, and each file written whole.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "admin/admin_test_fixture.h"
#include "platform/testing_files.h"

namespace {

namespace pt = platform::testing;

// The lines of a form, its line ends taken off (each must be CR LF).
std::vector<std::string> CrLfLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find("\r\n", at);
    EXPECT_NE(end, std::string::npos) << "a line without CR LF";
    if (end == std::string::npos) break;
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

// A line of the ANSI form as the caller's screen shows it: the colour,
// clear and home sequences taken out. False when anything else of ESC or
// another control byte is left.
bool ShownOnScreen(const std::string& line, std::string& shown) {
  shown.clear();
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '\x1b' && i + 1 < line.size() && line[i + 1] == '[') {
      std::size_t end = i + 2;
      while (end < line.size() && (std::isdigit(static_cast<unsigned char>(line[end])) || line[end] == ';')) ++end;
      if (end == line.size() || (line[end] != 'm' && line[end] != 'J' && line[end] != 'H')) return false;
      i = end;
      continue;
    }
    if (static_cast<unsigned char>(line[i]) < 0x20 || line[i] == '\x7f') return false;
    shown += line[i];
  }
  return true;
}

class BulletinTest : public AdminTest {
 protected:
  // Savers of `count` accounts, the balance growing with the record, the
  // names 30 characters long; a free slot and an empty account besides.
  void WriteSavers(int count) {
    std::vector<AccountRecord> records = {FixedTimeAccount("?FREE SLOT WITH MINUTES", 99999999),
                                          FixedTimeAccount("NOTHING SAVED", 0)};
    for (int i = 1; i <= count; ++i) {
      const std::string name = "CALLER NUMBER " + std::to_string(i);
      records.push_back(FixedTimeAccount(name + std::string(30 - name.size(), 'x'), 2000000000 + i));
    }
    WriteAccounts(records);
  }
};

TEST_F(BulletinTest, ThePlainFormNamesTheBiggestSaversInASCII) {
  AccountRecord older = FixedTimeAccount("J\x94RG M\x81LLER", 999);  // code page 437 umlauts
  older.Year = 2025;
  WriteAccounts({FixedTimeAccount("John Smith", 1234), older, FixedTimeAccount("?GONE", 5000),
                 FixedTimeAccount("Tiny", 1), FixedTimeAccount("Esc\x1b[2Jape", 1234),
                 FixedTimeAccount("Nobody", 0)});
  const AdminRun run = Run({"bulletin", "--top", "3"});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out,
            "                       THE TIME BANK'S BIGGEST SAVERS\n"
            "        =============================================================\n"
            "        Rank  Caller                             Minutes  Last change\n"
            "          1.  John Smith                            1234  2026-07-03\n"
            "          2.  Esc.[2Jape                            1234  2026-07-03\n"
            "          3.  JoRG MuLLER                            999  2025-07-03\n"
            "        =============================================================\n"
            "        As of 2026-01-05 12:00: 5 accounts, 3468 minutes banked in all\n");
  EXPECT_EQ(run.err, "");
}

TEST_F(BulletinTest, NoSaverYetIsSaidSo) {
  WriteAccounts({FixedTimeAccount("Nobody", 0)});
  const AdminRun run = Run({"bulletin"});
  EXPECT_EQ(run.code, 0);
  EXPECT_NE(run.out.find("\n              No minutes are banked yet.\n"), std::string::npos) << run.out;
}

// Both forms stay within 79 columns and 23 rows with the most savers and
// the widest names and figures; the ANSI form puts no control byte of a
// name on the screen, and the plain form is 7-bit.
TEST_F(BulletinTest, BothFormsFitACallersScreen) {
  for (const int top : {0, 18}) {
    WriteSavers(25);
    const AccountRecord odd = FixedTimeAccount("\x1b\x07\x7f\xb0\xdb\xe1\x82 sysop", 2100000000);
    Write("VORTAN.DAT", Read("VORTAN.DAT") + RecordBytes(odd));
    std::vector<std::string> args = {"bulletin", "--ansi", "TOP.ANS", "--ascii", "C:\\TOP.ASC"};
    if (top > 0) args.insert(args.end(), {"--top", std::to_string(top)});
    const AdminRun run = Run(args);
    ASSERT_EQ(run.code, 0) << run.err;
    const std::size_t savers = top > 0 ? top : 10;
    EXPECT_EQ(run.out, "the bulletin of the " + std::to_string(savers) +
                           " biggest savers written to TOP.ANS and C:\\TOP.ASC\n");
    const std::vector<std::string> ansi = CrLfLines(Read("TOP.ANS"));
    const std::vector<std::string> plain = CrLfLines(Read("TOP.ASC"));
    EXPECT_EQ(ansi.size(), savers + 5);
    EXPECT_EQ(plain.size(), savers + 5);
    EXPECT_LE(ansi.size(), 23u);
    for (const std::string& line : plain) {
      EXPECT_LE(line.size(), 79u) << line;
      for (const char c : line) EXPECT_TRUE(c >= 0x20 && c < 0x7f) << line;
    }
    for (const std::string& line : ansi) {
      std::string shown;
      EXPECT_TRUE(ShownOnScreen(line, shown)) << line;
      EXPECT_LE(shown.size(), 79u) << shown;
    }
    // The biggest saver first, in both forms: the odd name with its
    // controls as "." and, in the plain form, its signs as plain ones.
    EXPECT_NE(plain[3].find("  1.  .....se sysop"), std::string::npos) << plain[3];
    EXPECT_NE(plain[3].find("2100000000"), std::string::npos) << plain[3];
    EXPECT_NE(ansi[3].find("...\xb0\xdb\xe1\x82 sysop"), std::string::npos);
    EXPECT_NE(plain[4].find("  2.  CALLER NUMBER 25xxxxxxxxxxxxxx  2000000025"), std::string::npos)
        << plain[4];
  }
}

// A board showing the bulletin while it is written reads the old one or the
// new one whole: the new file takes the name, the old stays whole for whoever
// has it open, and nothing is left beside them.
TEST_F(BulletinTest, AFileIsReplacedWhole) {
  WriteAccounts({FixedTimeAccount("John Smith", 1234)});
  const std::string old = std::string(5000, 'o');
  Write("TOP.ASC", old);
  std::ifstream shown(Path("TOP.ASC"), std::ios::binary);
  ASSERT_TRUE(shown.good());
  const AdminRun run = Run({"bulletin", "--ascii", "TOP.ASC"});
  EXPECT_EQ(run.code, 0) << run.err;
  std::stringstream stillShown;
  stillShown << shown.rdbuf();
  EXPECT_EQ(stillShown.str(), old);
  EXPECT_EQ(Read("TOP.ASC").find("                       THE TIME BANK'S BIGGEST SAVERS\r\n"), 0u);
  EXPECT_EQ(Entries(), (std::vector<std::string>{"TOP.ASC", "VORTAN.DAT"}));
}

// A file that cannot be written is said and left as it was; the command
// fails only when no file was written.
TEST_F(BulletinTest, AFileThatCannotBeWrittenIsAsItWas) {
  WriteAccounts({FixedTimeAccount("John Smith", 1234)});
  Write("TOP.ANS", "the old bulletin");
  pt::DiskFullAfter(0);
  AdminRun run = Run({"bulletin", "--ansi", "TOP.ANS", "--ascii", "TOP.ASC"});
  pt::DiskHasRoom();
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err,
            "vortan-admin: TOP.ANS cannot be written: 29: Write fault - it is as it was\n"
            "vortan-admin: TOP.ASC cannot be written: 29: Write fault - it is as it was\n");
  EXPECT_EQ(Read("TOP.ANS"), "the old bulletin");
  EXPECT_EQ(Entries(), (std::vector<std::string>{"TOP.ANS", "VORTAN.DAT"}));

  MakeDirectory("NOWHERE.ASC");
  run = Run({"bulletin", "--ansi", "TOP.ANS", "--ascii", "NOWHERE.ASC"});
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.out, "the bulletin of the biggest saver written to TOP.ANS\n");
  EXPECT_EQ(run.err.find("vortan-admin: NOWHERE.ASC cannot be written: "), 0u) << run.err;
  EXPECT_EQ(Read("TOP.ANS").find("\x1b[0m\x1b[2J\x1b[H"), 0u);
}

TEST_F(AdminTest, BulletinOptionsOutOfRangeAreUsageErrors) {
  for (const std::string top : {"0", "19", "ten"}) {
    const AdminRun run = Run({"bulletin", "--top", top});
    EXPECT_EQ(run.code, 2);
    EXPECT_EQ(run.err, "vortan-admin: --top takes a number of savers from 1 to 18, not \"" + top + "\"\n");
  }
  EXPECT_EQ(Run({"bulletin", "--ansi="}).err, "vortan-admin: --ansi needs a file\n");
  EXPECT_EQ(Run({"list", "--top", "3"}).err, "vortan-admin: list does not take --top\n");
}

}  // namespace
