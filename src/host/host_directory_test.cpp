// FindHostDirectory and EnvValue: /P, then SFPATH as written, then SFPATH in
// any case, then SPITFIRE.EXE in the current directory.
#include "host/host_directory.h"

#include <gtest/gtest.h>

#include "host/board_dir_test_fixture.h"
#include "support/file_holder.h"
#include "platform/clock.h"
#include "platform/testing.h"

namespace {

// Checks the order in which FindHostDirectory tries its sources and how EnvValue matches names and
// trims values. Each directory test sets up the command line, the simulated environment or a
// SPITFIRE.EXE in the fixture's drive C, then compares the text that comes back. SFPATH is unset
// after the base set-up, so a test that does not set it reaches the later sources. The EnvValue
// tests run without the fixture and work on the simulated environment alone.
class HostDirectoryTest : public BoardDirTest {
 protected:
  void SetUp() override {
    BoardDirTest::SetUp();
    platform::testing::UnsetEnv("SFPATH");
  }
};

TEST_F(HostDirectoryTest, SlashPGetsABackslashWhenLongerThanThreeCharacters) {
  struct Case {
    const char* commandLine;
    const char* expected;
  };
  // The backslash is added from four characters on: "ABC" stays as it is while "ABCD" gets one.
  // The last case shows that the switch also works in lower case and with a colon before its
  // value.
  const Case cases[] = {
      {" /P=C:\\SF", "C:\\SF\\"}, {" /P=C:\\SF\\", "C:\\SF\\"}, {" /P=D:", "D:"},
      {" /P=C:\\", "C:\\"},       {" /P=ABC", "ABC"},           {" /P=ABCD", "ABCD\\"},
      {" /p:c:\\bbs", "c:\\bbs\\"},
  };
  for (const Case& c : cases) {
    CommandLine = c.commandLine;
    EXPECT_EQ(FindHostDirectory(), c.expected) << c.commandLine;
  }
}

TEST_F(HostDirectoryTest, SfpathAsWrittenKeepsItsCaseAndBlanks) {
  platform::testing::SetEnv("SFPATH", "c:\\spitfire");
  EXPECT_EQ(FindHostDirectory(), "c:\\spitfire\\");
  // The backslash is appended before the final trim, so the blank ends up inside the text, where
  // trimming no longer reaches it. A leading blank, as in the next case, is still at the edge and
  // goes.
  platform::testing::SetEnv("SFPATH", "C:\\SF ");
  EXPECT_EQ(FindHostDirectory(), "C:\\SF \\");
  platform::testing::SetEnv("SFPATH", " C:\\SF\\");
  EXPECT_EQ(FindHostDirectory(), "C:\\SF\\");
}

TEST_F(HostDirectoryTest, SfpathInAnotherCaseIsFoundUpperCased) {
  // The exact "SFPATH=" prefix does not match here, so the value comes through EnvValue and is
  // upper-cased.
  platform::testing::SetEnv("sfpath", "c:\\spitfire");
  EXPECT_EQ(FindHostDirectory(), "C:\\SPITFIRE\\");
  platform::testing::UnsetEnv("sfpath");
  platform::testing::SetEnv(" SfPath ", "  d:\\x  ");
  EXPECT_EQ(FindHostDirectory(), "D:\\X\\");
}

// Starts with the weakest source and adds stronger ones without removing the earlier, so each
// expectation shows the new source overriding those already present.
TEST_F(HostDirectoryTest, SlashPWinsOverSfpathWhichWinsOverTheHostProgram) {
  MakeDirectory("SF");
  Write("SF/SPITFIRE.EXE", "MZ");
  std::filesystem::current_path(HostPath("SF"));
  EXPECT_EQ(FindHostDirectory(), "C:\\SF\\");
  platform::testing::SetEnv("SFPATH", "E:\\BOARD");
  EXPECT_EQ(FindHostDirectory(), "E:\\BOARD\\");
  CommandLine = " /P=F:\\NODE1";
  EXPECT_EQ(FindHostDirectory(), "F:\\NODE1\\");
}

TEST_F(HostDirectoryTest, TheHostProgramAtTheRootGivesTheRoot) {
  Write("spitfire.exe", "MZ");
  EXPECT_EQ(FindHostDirectory(), "C:\\");
}

TEST_F(HostDirectoryTest, NothingFoundGivesAnEmptyText) { EXPECT_EQ(FindHostDirectory(), ""); }

TEST_F(HostDirectoryTest, AHostProgramHeldAgainstReadersIsRetriedForTenSecondsThenGivenUp) {
  Write("SPITFIRE.EXE", "MZ");
  // The holder denies all sharing, so each open by FindHostDirectory meets a busy result until the
  // retry time runs out.
  FileHolder holder = HoldFile("C:\\SPITFIRE.EXE", 17);  // write, deny all
  ASSERT_EQ(holder.openResult, 0);
  uint64_t before = platform::MonotonicMs();
  EXPECT_EQ(FindHostDirectory(), "");
  uint64_t waited = platform::MonotonicMs() - before;
  // The lower bound proves that the full ten seconds were used; the upper one leaves a second for
  // the last attempt.
  EXPECT_GE(waited, 10000u);
  EXPECT_LE(waited, 11000u);
  ReleaseFile(holder);
}

TEST_F(HostDirectoryTest, AHostProgramReleasedWithinTheRetryIsFound) {
  Write("SPITFIRE.EXE", "MZ");
  FileHolder holder = HoldFile("C:\\SPITFIRE.EXE", 17);
  ASSERT_EQ(holder.openResult, 0);
  // The release is due after 3 seconds, well inside the ten of the retry. The action gets the
  // holder's address, so the holder has to outlive the call below.
  platform::testing::AtMs(platform::MonotonicMs() + 3000, ReleaseFileAction, &holder);
  EXPECT_EQ(FindHostDirectory(), "C:\\");
  ReleaseFile(holder);
}

TEST(EnvValue, MatchesTheNameInAnyCaseAndTrimsBlanks) {
  platform::testing::SetEnv("RK", "YES");
  EXPECT_EQ(EnvValue("rk"), "YES");
  EXPECT_EQ(EnvValue("RK"), "YES");
  // An empty name is answered before the search; otherwise it would match any entry whose own name
  // is empty.
  EXPECT_EQ(EnvValue(""), "");
  EXPECT_EQ(EnvValue("RKX"), "");
  // Removed first because the last match wins: "RK" sorts after "  Rk " and would still supply
  // "YES".
  platform::testing::UnsetEnv("RK");
  platform::testing::SetEnv("  Rk ", "  Mixed Case  ");
  EXPECT_EQ(EnvValue("RK"), "Mixed Case");
}

TEST(EnvValue, TheLastOfSeveralMatchingStringsWins) {
  // The test environment adds names in their sorted order: " rk" before "RK".
  platform::testing::SetEnv(" rk", "FIRST");
  platform::testing::SetEnv("RK", "SECOND");
  EXPECT_EQ(EnvValue("Rk"), "SECOND");
}

TEST(EnvValue, AValueIsCutTo255Characters) {
  platform::testing::SetEnv("LONGVALUE", std::string(300, 'v'));
  EXPECT_EQ(EnvValue("LONGVALUE"), std::string(255, 'v'));
}

}  // namespace
