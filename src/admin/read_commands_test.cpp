// list, show and export on a bank of a few accounts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "admin/admin_test_fixture.h"

namespace {

// The free slot in second place carries 99 minutes, which must show in neither the rows nor the
// total. The last name holds a comma, quotes and the byte 94 hex, o-umlaut in code page 437, to
// try the quoting and the conversion to UTF-8.
class ReadCommandsTest : public AdminTest {
 protected:
  void SetUp() override {
    AdminTest::SetUp();
    AccountRecord older = FixedTimeAccount("zoe", 5);
    older.Year = 2025;
    AccountRecord freeSlot = FixedTimeAccount("?GONE", 99);
    WriteAccounts({FixedTimeAccount("JOHN SMITH", 45), freeSlot, older,
                   FixedTimeAccount("J\x94RG, \"JR\"", 1234567)});
  }
};

TEST_F(ReadCommandsTest, ListInEachFormAndOrder) {
  struct Case {
    std::vector<std::string> args;
    std::string out;
  };
  const std::string john = "JOHN SMITH                            45  2026-07-03 09:05:30\n";
  const std::string zoe = "zoe                                    5  2025-07-03 09:05:30\n";
  const std::string jorg =
      "J\xc3\xb6RG, \"JR\"                       1234567  2026-07-03 09:05:30\n";
  const std::string header = "NAME                             MINUTES  LAST CHANGE\n";
  // The total is 45 + 5 + 1234567; the free slot's 99 minutes are left out.
  const std::string footer = "3 accounts, 1234617 minutes in all\n";
  // By name, O (4F hex) comes before the o-umlaut (94 hex). By date, the two accounts of 2026 tie
  // and stay in file order after zoe of 2025. CSV doubles the quotes inside a name and gives the
  // hundredths; JSON puts a backslash before them and stops at the seconds.
  const Case cases[] = {
      {{"list"}, header + john + zoe + jorg + footer},
      {{"list", "--sort", "name"}, header + john + jorg + zoe + footer},  // by byte, as names compare
      {{"list", "--sort", "balance"}, header + jorg + john + zoe + footer},
      {{"list", "--sort", "date"}, header + zoe + john + jorg + footer},
      {{"list", "--format", "csv", "--sort", "balance"},
       "name,balance,last_change\n\"J\xc3\xb6RG, \"\"JR\"\"\",1234567,2026-07-03 09:05:30.25\n"
       "JOHN SMITH,45,2026-07-03 09:05:30.25\nzoe,5,2025-07-03 09:05:30.25\n"},
      {{"list", "--format", "json"},
       "[\n  {\"name\":\"JOHN SMITH\",\"balance\":45,\"last_change\":\"2026-07-03 09:05:30\"},\n"
       "  {\"name\":\"zoe\",\"balance\":5,\"last_change\":\"2025-07-03 09:05:30\"},\n"
       "  {\"name\":\"J\xc3\xb6RG, \\\"JR\\\"\",\"balance\":1234567,"
       "\"last_change\":\"2026-07-03 09:05:30\"}\n]\n"},
      {{"export"},
       "name,balance,last_change\nJOHN SMITH,45,2026-07-03 09:05:30.25\nzoe,5,2025-07-03 09:05:30.25\n"
       "\"J\xc3\xb6RG, \"\"JR\"\"\",1234567,2026-07-03 09:05:30.25\n"},
  };
  // The bytes are kept to show that none of the reading commands changes the file.
  const std::string before = Read("VORTAN.DAT");
  for (const Case& c : cases) {
    const AdminRun run = Run(c.args);
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, c.out) << c.args.back();
    EXPECT_EQ(run.err, "");
  }
  EXPECT_EQ(Read("VORTAN.DAT"), before);
}

// Blanks around the name and the case of its letters do not matter, and the name is shown as
// stored, not as typed.
TEST_F(ReadCommandsTest, ShowFindsANameAsTheDoorDoes) {
  for (const std::string name : {"JOHN SMITH", "  john smith ", "John Smith"}) {
    const AdminRun run = Run({"show", name});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out,
              "name:        JOHN SMITH\nbalance:     45 minutes\n"
              "last change: 2026-07-03 09:05:30\nrecord:      0\n");
  }
  // The name typed in UTF-8 and lower case still reaches the stored one. The capital o-umlaut
  // tried next is another byte in code page 437, 99 hex instead of 94, so it finds nothing.
  EXPECT_EQ(Run({"show", "j\xc3\xb6rg, \"jr\""}).out.find("name:        J\xc3\xb6RG, \"JR\"\n"), 0u);
  // a to z only have a case, as for the door: o-umlaut is not its capital.
  EXPECT_EQ(Run({"show", "J\xc3\x96RG, \"JR\""}).code, 1);
}

TEST_F(ReadCommandsTest, ShowRefusesWhatIsNoAccountName) {
  struct Case {
    std::string name;
    std::string err;
  };
  // ?GONE is in the file but is refused for its mark. Three blanks are a name that may be looked
  // up, the empty one, only no account here has it. The euro sign has no place in code page 437,
  // and 31 characters are one too many.
  const Case cases[] = {
      {"MARY", "no account named \"MARY\""},
      {"?GONE", "the name \"?GONE\" begins with ?, the mark of a free slot"},
      {"   ", "no account named \"   \""},
      {"\xe2\x82\xac", "the name \"\xe2\x82\xac\" cannot be written in code page 437"},
      {std::string(31, 'A'), "the name \"" + std::string(31, 'A') +
                                 "\" is longer than 30 characters"},
  };
  for (const Case& c : cases) {
    const AdminRun run = Run({"show", c.name});
    EXPECT_EQ(run.code, 1) << c.name;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "vortan-admin: " + c.err + "\n");
  }
}

// A directory one level off is no empty bank without a word: the reading
// commands say on the standard error where they looked (still exit 0, the
// bank as empty), the changing commands refuse, each naming the host path.
TEST_F(AdminTest, ADirectoryWithoutTheBankSaysWhereItLooked) {
  // The bank lies one level down, in BBS/DOOR, while the commands below that find their directory
  // look in BBS.
  MakeDirectory("BBS/DOOR");
  Write("BBS/DOOR/VORTAN.DAT", RecordBytes(FixedTimeAccount("ANN", 5)));
  const std::string looked = "vortan-admin: no VORTAN.DAT in the directory (host path " +
                             HostPath("BBS/VORTAN.DAT") + ")";
  const std::string empty = looked + " - taken as an empty bank\n";
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string out;
    std::string err;
  };
  const std::string host = HostPath("BBS");
  // BBS is named by its host path, as a DOS path and as a relative name in lower case. show gives
  // two messages: the notice, then that ANN is not in the empty bank. check refuses a missing bank
  // as set does, even without --repair.
  const Case cases[] = {
      {{"--bank", host, "list"}, 0, "NAME                             MINUTES  LAST CHANGE\n"
                                    "0 accounts, 0 minutes in all\n", empty},
      {{"--bank", "C:\\BBS", "list", "--format", "csv"}, 0, "name,balance,last_change\n", empty},
      {{"--bank", "bbs", "export"}, 0, "name,balance,last_change\n", empty},
      {{"--bank", host, "show", "ANN"}, 1, "", empty + "vortan-admin: no account named \"ANN\"\n"},
      {{"--bank", "C:\\BBS", "set", "ANN", "5"}, 1, "", looked + "\n"},
      {{"--bank", host, "check"}, 1, "", looked + "\n"},
      {{"--bank", "C:\\NODIR", "list"}, 1, "",
       "vortan-admin: no directory C:\\NODIR (host path " + HostPath("NODIR") + ")\n"},
      {{"--bank", "d:\\BBS", "list"}, 1, "",
       "vortan-admin: no directory d:\\BBS (host path none: drive D: is not mapped "
       "(VORTAN_DRIVE_D))\n"},
  };
  for (const Case& c : cases) {
    const AdminRun run = Run(c.args);
    EXPECT_EQ(run.code, c.code) << c.args[1] << " " << c.args[2];
    EXPECT_EQ(run.out, c.out) << c.args[1] << " " << c.args[2];
    EXPECT_EQ(run.err, c.err) << c.args[1] << " " << c.args[2];
  }
  // Neither the readers that took the bank as empty nor the refused set may leave a new file
  // behind.
  EXPECT_FALSE(Exists("BBS/VORTAN.DAT"));
}

// The door stores an empty name for a caller who has none: that account
// can be found by "" or blanks, but no account is given an empty name.
TEST_F(AdminTest, AnEmptyNameFindsTheDoorsAccountOfThatName) {
  WriteAccounts({FixedTimeAccount("ANN", 1), FixedTimeAccount("", 5)});
  for (const std::string name : {"", "  "}) {
    const AdminRun run = Run({"show", name});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out.find("name:        \nbalance:     5 minutes\n"), 0u) << run.out;
  }
  // A name of blanks is empty once trimmed, so it is refused as a new name; the next rename shows
  // that the empty name still serves to pick the account to change.
  const AdminRun refused = Run({"rename", "ANN", " "});
  EXPECT_EQ(refused.code, 1);
  EXPECT_EQ(refused.err, "vortan-admin: the name \" \" is empty\n");
  EXPECT_EQ(Run({"rename", "", "NAMELESS"}).code, 0);
  EXPECT_EQ(ReadAccounts().at(1).Name, "NAMELESS");
}

// The file's name is in lower case on the host, and the directory is given in three ways: a DOS
// path, a relative one with a forward slash and the host's own path.
TEST_F(AdminTest, TheBankIsFoundAsTheDoorMapsItsNames) {
  MakeDirectory("BBS/DOOR");
  Write("BBS/DOOR/vortan.dat", RecordBytes(FixedTimeAccount("ANN", 5)));
  for (const std::string& bank : std::vector<std::string>{"C:\\BBS\\DOOR", "bbs/door", Path("BBS/DOOR")}) {
    const AdminRun run = Run({"--bank", bank, "show", "ann"});
    EXPECT_EQ(run.code, 0) << bank << ": " << run.err;
  }
}

TEST_F(AdminTest, AFileThatIsNotAnAccountFileIsRefusedByAllButCheck) {
  AccountRecord bad = FixedTimeAccount("ANN", 5);
  std::string bytes = RecordBytes(FixedTimeAccount("BOB", 1)) + RecordBytes(bad);
  // This is the first byte of record 1; the 200 put there is far past the limit of 30.
  bytes[kAccountRecordSize] = static_cast<char>(200);  // the second name's length
  Write("VORTAN.DAT", bytes);
  // Even show BOB is refused, though record 0 has no fault: one bad record stops these commands
  // for the whole file. The refused add and delete must leave its bytes as they were.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"list"}, {"show", "BOB"}, {"export"}, {"add", "BOB", "1"},
        {"delete", "BOB"}}) {
    const AdminRun run = Run(args);
    EXPECT_EQ(run.code, 1) << args[0];
    EXPECT_EQ(run.err,
              "vortan-admin: VORTAN.DAT is not an account file: record 1 (\"ANN" +
                  NulGlyphs(27) +  // the NUL bytes past the name
                  "\") is no account record: a name length of 200 (at most 30) (see check)\n");
  }
  EXPECT_EQ(Read("VORTAN.DAT"), bytes);
}

}  // namespace
