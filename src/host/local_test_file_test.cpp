// The local test run: RK=YES with /L writes the door's own door
// information file, which is then read back like the board's.
#include "host/local_test_file.h"

#include <gtest/gtest.h>

#include <string>

#include "boardfiles/door_file.h"
#include "cmdlog/activity_log.h"
#include "host/board_dir_test_fixture.h"
#include "host/door_info.h"
#include "platform/testing.h"
#include "support/host_files.h"
#include "support/host_users.h"

namespace {

// The CR LF belongs to the expected screen output; the failure tests put their report text
// directly behind it.
constexpr const char* kBanner = "<<<<<     Running this program locally     >>>>>\r\n";

class LocalTestFileTest : public BoardDirTest {};

// Covers the round trip in one LoadDoorInfo call: the switches become the file, and the file
// becomes DoorInfo. Both ends are checked, so a line written in the wrong place shows up even if
// the reader would accept it.
TEST_F(LocalTestFileTest, WritesTheLocalCallerAndReadsItBack) {
  platform::testing::SetEnv("RK", "YES");
  platform::testing::SetTime(9, 30, 15);
  CommandLine = " /L /P=C:\\SF /POS=17 /ANSI /DTELOCK";
  // Drops what the console has gathered so far, so that the next take holds only the output of
  // LoadDoorInfo.
  platform::testing::TakeConsoleOutput();
  LoadDoorInfo();
  EXPECT_EQ(platform::testing::TakeConsoleOutput(), kBanner);

  boardfiles::CallerValues expected;
  expected.userNumber = 17;
  // /P was given without a trailing backslash; "C:\SF" is longer than 3 characters, so
  // FindHostDirectory adds one.
  expected.hostPath = "C:\\SF\\";
  expected.ansiFlag = true;
  expected.dteLocked = true;
  expected.logonSeconds = 9 * 3600 + 30 * 60 + 15;
  EXPECT_EQ(Read("SFDOORS.DAT"), boardfiles::DoorFileText(expected));

  EXPECT_EQ(DoorInfo.userName, "Sysop");
  EXPECT_EQ(DoorInfo.HostPath, "C:\\SF\\");
  EXPECT_EQ(DoorInfo.securityLevel, 999);
  EXPECT_EQ(DoorInfo.phoneNumber, "(555) 010-24");  // read back, it keeps 12
  EXPECT_EQ(DoorInfo.maxBaud, 19200);
  EXPECT_TRUE(DoorInfo.dteLocked);
  // /SYSOP is not on the command line, so the flag stays false although the caller's name is
  // "Sysop".
  EXPECT_FALSE(DoorInfo.sysopFlag);
}

// Another node user plants SFDOORS.DAT as a link to a file of theirs in
// the shared directory: the door does not write through it.
TEST_F(LocalTestFileTest, APlantedLinkIsNotWrittenThrough) {
  if (!RunsAsRoot()) GTEST_SKIP() << "a link of another user needs root (lchown)";
  Write("VICTIM.TXT", "9 bytes.\n");
  ASSERT_TRUE(MakeSymlink(Path("VICTIM.TXT"), Path("SFDOORS.DAT")));
  ASSERT_TRUE(SetLinkOwner(Path("SFDOORS.DAT"), kOtherUser));
  ASSERT_TRUE(SetFileMode(dir_.string(), 0775));
  platform::testing::SetEnv("RK", "YES");
  CommandLine = " /L /NOLOG";
  platform::testing::TakeConsoleOutput();
  try {
    LoadDoorInfo();
    // Reached only if LoadDoorInfo returns; the program's end arrives as a ProgramEnded exception,
    // which lets the test go on and look at the files.
    ADD_FAILURE() << "the door went on";
  } catch (const platform::testing::ProgramEnded& ended) {
    EXPECT_EQ(ended.code, 1);
  }
  // Without /DEBUG the report has no host path line, so the whole screen can be compared exactly.
  EXPECT_EQ(platform::testing::TakeConsoleOutput(),
            std::string(kBanner) +
                "\r\n"
                "Unable to create the file SFDOORS.DAT\r\n"
                "An unexpected I/O error has occurred\r\n"
                "5: Access denied\r\n"
                "IO code of 5 was returned\r\n");
  // Creating the file through the link would have emptied the target; its nine bytes must still be
  // there.
  EXPECT_EQ(Read("VICTIM.TXT"), "9 bytes.\n");
}

// No time is set here: the expected 12 * 3600 relies on the test clock standing at noon.
TEST_F(LocalTestFileTest, WithoutPosLineOneIsZeroAndEveryFlagFollowsItsSwitch) {
  platform::testing::SetEnv("RK", "YES");
  CommandLine = " /L /SYSOP /FRONTEND";
  LoadDoorInfo();
  boardfiles::CallerValues expected;
  expected.sysopFlag = true;
  expected.frontEndFlag = true;
  expected.logonSeconds = 12 * 3600;
  EXPECT_EQ(Read("SFDOORS.DAT"), boardfiles::DoorFileText(expected));
}

TEST_F(LocalTestFileTest, OnlyRkYesInCapitalsWithSlashLStartsIt) {
  struct Case {
    const char* name;
    const char* value;
    const char* commandLine;
    bool local;
  };
  // The name matches in either case and with blanks around it, as EnvValue compares it. The value
  // loses its blanks but keeps its case, so " YES " starts the local run and "yes" does not.
  const Case cases[] = {
      {"RK", "YES", " /L", true},   {" RK ", " YES ", " /L", true}, {"rk", "YES", " /L", true},
      {"RK", "yes", " /L", false},  {"RK", "YES", "", false},        {"RK", "NO", " /L", false},
  };
  for (const Case& c : cases) {
    // Each case starts from a reset platform, so one case's variable cannot decide the next; the
    // drive mapping therefore has to be set again.
    platform::testing::Reset();
    platform::testing::SetEnv("VORTAN_DRIVE_C", Root());
    platform::testing::SetEnv(c.name, c.value);
    CommandLine = c.commandLine;
    // A file left by an earlier case would make Exists true for a case that wrote nothing.
    std::filesystem::remove(HostPath("SFDOORS.DAT"));
    // Stays -1 when LoadDoorInfo returns, which tells a finished load from a program that ended
    // with code 0.
    int code = -1;
    try {
      LoadDoorInfo();
    } catch (const platform::testing::ProgramEnded& ended) {
      code = ended.code;
    }
    EXPECT_EQ(Exists("SFDOORS.DAT"), c.local) << "'" << c.name << "'='" << c.value << "'";
    // A case that does not start the local run finds no door file either, and is expected to end
    // the program with code 0.
    EXPECT_EQ(code, c.local ? -1 : 0) << "'" << c.name << "'='" << c.value << "'";
  }
}

TEST_F(LocalTestFileTest, AFileThatCannotBeCreatedEndsTheProgramThroughTheIoReport) {
  platform::testing::SetEnv("RK", "YES");
  CommandLine = " /L";
  // A directory under the file's own name makes the create fail without root or a change of
  // rights.
  MakeDirectory("SFDOORS.DAT");
  platform::testing::TakeConsoleOutput();
  EXPECT_EQ(ExitCodeOf([] { LoadDoorInfo(); }), 1);
  std::string screen = platform::testing::TakeConsoleOutput();
  // A find result of 0 means the screen begins with this text. The error lines after it are left
  // open, so the test does not depend on which code the host gives.
  EXPECT_EQ(screen.find(std::string(kBanner) + "\r\nUnable to create the file SFDOORS.DAT\r\n"
                        "An unexpected I/O error has occurred\r\n"),
            0u)
      << screen;
}

// Under /DEBUG the line after the name gives the host path it led to, and
// the log gets the name, the host path and the error; the exit code stays.
TEST_F(LocalTestFileTest, UnderDebugAFileThatCannotBeCreatedAlsoGivesItsHostPath) {
  platform::testing::SetEnv("RK", "YES");
  CommandLine = " /L /DEBUG /LOG=C:\\V.LOG";
  // Needs CommandLine set first, since /LOG names the file, and has to run before LoadDoorInfo so
  // that the failure reaches the log.
  SetUpLog();
  MakeDirectory("SFDOORS.DAT");
  platform::testing::TakeConsoleOutput();
  EXPECT_EQ(ExitCodeOf([] { LoadDoorInfo(); }), 1);
  const std::string screen = platform::testing::TakeConsoleOutput();
  EXPECT_EQ(screen.find(std::string(kBanner) + "\r\nUnable to create the file SFDOORS.DAT\r\n"
                        "Host path: " + Root() + "/SFDOORS.DAT\r\n"
                        "An unexpected I/O error has occurred\r\n"),
            0u)
      << screen;
  const std::string log = Read("V.LOG");
  // The text may stand anywhere in the log, and it stops before the error's wording, which is not
  // fixed here.
  EXPECT_NE(log.find(".   Unable to create the file SFDOORS.DAT (host path " + Root() +
                     "/SFDOORS.DAT): "),
            std::string::npos)
      << log;
}

}  // namespace
