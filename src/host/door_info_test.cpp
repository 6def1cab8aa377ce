// LoadDoorInfo: the 32 lines by kind, the problem message, the file chosen,
// the local test file.
#include "host/door_info.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "boardfiles/door_file.h"
#include "cmdlog/activity_log.h"
#include "host/board_dir_test_fixture.h"
#include "platform/testing.h"

namespace {

using boardfiles::CallerValues;
using boardfiles::DoorFileLines;
using boardfiles::DoorFileText;

// Drives LoadDoorInfo with door files written into a test board directory and checks the record,
// the screen output and the tones it leaves behind. Most tests start from a full set of default
// lines, change one or two by index and load the result; the index is one less than the line
// number. The screen is compared as a whole, so an unexpected problem message fails a test as
// surely as a missing one. Cases that end the program run through ExitCodeOf.
std::string Problem(std::string_view label) {
  return "A problem occurred interpeting the SFDOORS.DAT file\r\n"
         "This may be due to someone creating a \"non standard\" file!\r\n" +
         std::string(label) + "\r\n";
}

class DoorInfoTest : public BoardDirTest {
 protected:
  // Writes SFDOORS.DAT from `lines`, loads it, and gives the screen output.
  std::string Load(const std::vector<std::string>& lines) {
    Write("SFDOORS.DAT", DoorFileText(lines));
    return LoadBytes();
  }
  // Loads whatever file is already written. The first take throws away earlier output, so the
  // result holds what this load alone printed.
  std::string LoadBytes() {
    platform::testing::TakeConsoleOutput();
    LoadDoorInfo();
    return platform::testing::TakeConsoleOutput();
  }
  std::vector<std::string> Lines() const { return DoorFileLines(CallerValues{}); }
};

TEST_F(DoorInfoTest, ReadsEveryFieldOfAFullFile) {
  CallerValues v;
  v.userNumber = 417;
  v.userName = "JOHN Q CALLER";
  v.textLine3 = "ALIAS";
  v.textLine4 = "Somewhere";
  v.baudRate = 38400;
  v.comPort = 2;
  v.timeLeft = 45;
  v.timeMidnight = 600;
  v.hostPath = "C:\\SF\\";
  v.ansiFlag = true;
  v.securityLevel = 50;
  v.uploads = 3;
  v.downloads = 9;
  v.minutesThisCall = 60;
  v.logonSeconds = 36000;
  v.extraSeconds = -120;
  v.sysopFlag = false;
  v.frontEndFlag = true;
  v.dteLocked = true;
  v.maxBaud = 115200;
  v.flagLine21 = true;
  v.lastMessageArea = 12;
  v.lastFileArea = 300;  // low 8 bits: 44
  v.nodeNumber = 3;
  v.downloadsPerDay = 20;
  v.downloadsToday = 2;
  v.dailyBytes = 1000000;
  v.bytesToday = 5000;
  v.kUploaded = 77;
  v.kDownloaded = 88;
  v.phoneNumber = "(555) 010-99999";  // 15: keeps 12
  v.city = "Riverton, WY";
  // An empty screen shows that no number line was refused.
  EXPECT_EQ(Load(DoorFileLines(v)), "");

  // Neighbouring number lines were given different values, so a read shifted by one line shows up
  // here.
  const DoorInfoRecord& d = DoorInfo;
  EXPECT_EQ(d.userNumber, 417);
  EXPECT_EQ(d.userName, "JOHN Q CALLER");
  EXPECT_EQ(d.textLine3, "ALIAS");
  EXPECT_EQ(d.textLine4, "Somewhere");
  EXPECT_EQ(d.baudRate, 38400);
  EXPECT_EQ(d.comPort, 2);
  EXPECT_EQ(d.timeLeft, 45);
  EXPECT_EQ(d.timeMidnight, 600);
  EXPECT_EQ(d.HostPath, "C:\\SF\\");
  EXPECT_TRUE(d.ansiFlag);
  EXPECT_EQ(d.securityLevel, 50);
  EXPECT_EQ(d.uploads, 3);
  EXPECT_EQ(d.downloads, 9);
  EXPECT_EQ(d.minutesThisCall, 60);
  EXPECT_EQ(d.logonSeconds, 36000);
  EXPECT_EQ(d.extraSeconds, -120);
  EXPECT_FALSE(d.sysopFlag);
  EXPECT_TRUE(d.frontEndFlag);
  EXPECT_TRUE(d.dteLocked);
  EXPECT_EQ(d.maxBaud, 115200);
  EXPECT_TRUE(d.flagLine21);
  EXPECT_EQ(d.lastMessageArea, 12);
  EXPECT_EQ(d.lastFileArea, 44);
  EXPECT_EQ(d.nodeNumber, 3);
  EXPECT_EQ(d.downloadsPerDay, 20);
  EXPECT_EQ(d.downloadsToday, 2);
  EXPECT_EQ(d.dailyBytes, 1000000);
  EXPECT_EQ(d.bytesToday, 5000);
  EXPECT_EQ(d.kUploaded, 77);
  EXPECT_EQ(d.kDownloaded, 88);
  EXPECT_EQ(d.phoneNumber, "(555) 010-99");
  EXPECT_EQ(d.city, "Riverton, WY");
  EXPECT_EQ(DoorFileName, "SFDOORS.DAT");
  EXPECT_TRUE(platform::testing::TakeTones().empty());
}

TEST_F(DoorInfoTest, NumberLinesFollowTheNumberRule) {
  struct Case {
    const char* line;
    int32_t value;
    bool problem;
  };
  // The limits are not symmetric: 2147483647 is taken, but -2147483648 is refused although an
  // int32_t can hold it. Hex digits may fill all 32 bits, so $FFFFFFFF is -1, and a 33rd bit
  // fails. A blank is allowed before the number but not after it.
  const Case cases[] = {
      {" 42", 42, false},       {"42 ", 0, true},        {"4 2", 0, true},
      {"$1F", 31, false},       {"$1f", 31, false},      {"-7", -7, false},
      {"+7", 7, false},         {"", 0, true},           {"+", 0, true},
      {"2147483647", 2147483647, false},                 {"2147483648", 0, true},
      {"-2147483648", 0, true}, {"$FFFFFFFF", -1, false}, {"$100000000", 0, true},
      {"12abc", 0, true},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines = Lines();
    lines[10] = c.line;  // Security Level
    std::string screen = Load(lines);
    EXPECT_EQ(DoorInfo.securityLevel, c.value) << "'" << c.line << "'";
    EXPECT_EQ(screen, c.problem ? Problem("Security Level") : "") << "'" << c.line << "'";
  }
}

TEST_F(DoorInfoTest, TheProblemMessageSoundsThreeErrorTonesAndPauses) {
  std::vector<std::string> lines = Lines();
  lines[0] = "x";
  uint64_t before = platform::MonotonicMs();
  EXPECT_EQ(Load(lines), Problem("UserNumber"));
  std::vector<platform::testing::Tone> tones = platform::testing::TakeTones();
  // One error tone is a pair, 800 Hz for 150 ms and then 600 Hz for 100 ms, so three of them make
  // six entries.
  ASSERT_EQ(tones.size(), 6u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(tones[2 * i].hertz, 800);
    EXPECT_EQ(tones[2 * i].durationMs, 150u);
    EXPECT_EQ(tones[2 * i + 1].hertz, 600);
    EXPECT_EQ(tones[2 * i + 1].durationMs, 100u);
  }
  // Three tones of 150 + 100 ms and the final pause make 1250 ms. The exact match needs a test
  // clock that moves only by tones and delays.
  EXPECT_EQ(platform::MonotonicMs() - before, 3 * 250u + 500u);
}

TEST_F(DoorInfoTest, ByteFieldsKeepTheLowEightBitsAndBaudZeroMeansLocal) {
  struct Case {
    const char* baud;
    const char* port;
    uint8_t comPort;
  };
  // 257 is 256 + 1 and keeps 1; -1 has all low bits set and keeps 255. With "x" the baud line
  // fails and stores 0, which clears port 3 just as a written 0 clears port 2.
  const Case cases[] = {
      {"2400", "257", 1}, {"2400", "2", 2}, {"0", "2", 0}, {"2400", "-1", 255}, {"x", "3", 0},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines = Lines();
    lines[4] = c.baud;
    lines[5] = c.port;
    Load(lines);
    EXPECT_EQ(DoorInfo.comPort, c.comPort) << c.baud << " " << c.port;
  }
}

TEST_F(DoorInfoTest, FlagsAreTrueOnlyForALeadingT) {
  struct Case {
    const char* line;
    bool value;
  };
  const Case cases[] = {{"TRUE", true}, {"true", true}, {"T", true},   {"Tx", true},
                        {"FALSE", false}, {"YES", false}, {"1", false}, {"", false},
                        {" T", false}};
  for (const Case& c : cases) {
    std::vector<std::string> lines = Lines();
    lines[18] = c.line;  // dteLocked
    // Flag lines have no wrong form: even an empty one gives false without a problem message.
    EXPECT_EQ(Load(lines), "");
    EXPECT_EQ(DoorInfo.dteLocked, c.value) << "'" << c.line << "'";
  }
}

TEST_F(DoorInfoTest, LongTextLinesAreCutAndTheNextLineStillReadsFromItsStart) {
  std::vector<std::string> lines = Lines();
  lines[1] = std::string(35, 'N');
  lines[8] = std::string(100, 'P');
  lines[2] = "THIRD";
  lines[9] = "TRUE";
  EXPECT_EQ(Load(lines), "");
  EXPECT_EQ(DoorInfo.userName, std::string(30, 'N'));
  EXPECT_EQ(DoorInfo.textLine3, "THIRD");
  EXPECT_EQ(DoorInfo.HostPath, std::string(80, 'P'));
  EXPECT_TRUE(DoorInfo.ansiFlag);
}

TEST_F(DoorInfoTest, AFileOfTwentyFourLinesSkipsLine25AndComplainsAboutLines26To30) {
  std::vector<std::string> lines = Lines();
  lines.resize(24);
  std::string screen = Load(lines);
  EXPECT_EQ(screen, Problem("dls_today") + Problem("daily bytes") + Problem("bytes_today") +
                        Problem("k uploaded") + Problem("k downloaded"));
  EXPECT_EQ(DoorInfo.downloadsPerDay, 1);
  EXPECT_EQ(DoorInfo.downloadsToday, 0);
  EXPECT_EQ(DoorInfo.kDownloaded, 0);
  EXPECT_EQ(DoorInfo.phoneNumber, "");
  EXPECT_EQ(DoorInfo.city, "");
  EXPECT_EQ(DoorInfo.nodeNumber, 1);
  // Five messages of three error tones each, every tone being two entries: 30 in all.
  EXPECT_EQ(platform::testing::TakeTones().size(), 5u * 6u);
}

TEST_F(DoorInfoTest, AShortFileComplainsAboutEveryNumberLineBeyondItsEnd) {
  std::vector<std::string> lines = Lines();
  lines.resize(12);
  std::string expected;
  for (const char* label : {"Downloads", "This time", "Time On", "Extra Time", "Max Baud",
                            "last message area", "last file area", "Node Number", "dls_today",
                            "daily bytes", "bytes_today", "k uploaded", "k downloaded"}) {
    expected += Problem(label);
  }
  EXPECT_EQ(Load(lines), expected);
  EXPECT_EQ(DoorInfo.uploads, 0);
  EXPECT_EQ(DoorInfo.securityLevel, 999);
  EXPECT_EQ(DoorInfo.downloadsPerDay, 1);
}

TEST_F(DoorInfoTest, LineEndsAndTheEndOfTextMark) {
  std::string text = DoorFileText(Lines());
  struct Case {
    std::string bytes;
    std::string userName;
    int32_t securityLevel;
    std::string city;
  };
  std::string noFinalEnd = text.substr(0, text.size() - 2);
  std::string crOnly;
  for (char c : text) {
    if (c != '\n') crOnly += c;
  }
  const Case cases[] = {
      // A last line without its CR LF still counts.
      {noFinalEnd, "Sysop", 999, "Lakeview, OH"},
      // CR alone ends a line as well as CR LF.
      {crOnly, "Sysop", 999, "Lakeview, OH"},
      // Byte 26 ends the text; what follows it is never read.
      {text.substr(0, 40) + "\x1a" + text.substr(40), "Sysop", 0, ""},
  };
  for (const Case& c : cases) {
    Write("SFDOORS.DAT", c.bytes);
    LoadBytes();
    EXPECT_EQ(DoorInfo.userName, c.userName);
    EXPECT_EQ(DoorInfo.securityLevel, c.securityLevel);
    EXPECT_EQ(DoorInfo.city, c.city);
  }
}

TEST_F(DoorInfoTest, ALineFeedWithoutCarriageReturnIsAnOrdinaryCharacter) {
  std::vector<std::string> lines = Lines();
  lines[1] = "Sysop\nSecond";  // one line: only the CR ends it
  EXPECT_EQ(Load(lines), "");
  EXPECT_EQ(DoorInfo.userName, "Sysop\nSecond");
  EXPECT_EQ(DoorInfo.textLine3, "Sysop");
}

TEST_F(DoorInfoTest, DatNamesTheFileWhateverTheCandidatesSay) {
  // A readable candidate in the current directory, there to be passed over. Its user name differs
  // from the one in the /DAT file, so the record tells which of the two was read.
  Write("SFDOORS.DAT", DoorFileText(Lines()));
  CallerValues v;
  v.userName = "FROM DAT";
  Write("BBS/DOOR.TXT", DoorFileText(v));
  CommandLine = " /DAT=C:\\BBS\\DOOR.TXT /DEBUG";
  EXPECT_EQ(LoadBytes(), "C:\\BBS\\DOOR.TXT processed!\r\n");
  EXPECT_EQ(DoorInfo.userName, "FROM DAT");
  EXPECT_EQ(DoorFileName, "C:\\BBS\\DOOR.TXT");
}

TEST_F(DoorInfoTest, TheNewestCandidateInTheCurrentDirectoryIsRead) {
  CallerValues v;
  v.userName = "MAIN";
  Write("SFDOORS.DAT", DoorFileText(Lines()));
  Write("sfmain.dat", DoorFileText(v));
  ASSERT_TRUE(boardfiles::SetLastWritten(HostPath("SFDOORS.DAT"), 2026, 1, 5, 11, 0, 0));
  // One minute newer than SFDOORS.DAT, which is what makes it the choice. Its host name is in
  // lower case, yet the name comes back in capitals.
  ASSERT_TRUE(boardfiles::SetLastWritten(HostPath("sfmain.dat"), 2026, 1, 5, 11, 1, 0));
  // Also shows that a switch is recognised in lower case.
  CommandLine = " /debug";
  EXPECT_EQ(LoadBytes(), "SFMAIN.DAT processed!\r\n");
  EXPECT_EQ(DoorInfo.userName, "MAIN");
  EXPECT_EQ(DoorFileName, "SFMAIN.DAT");
}

TEST_F(DoorInfoTest, DoorSysReadsNoFile) {
  CommandLine = " /DOOR.SYS /DEBUG";
  // This test writes no door file, and there is no "Unable to find" message: the open is never
  // tried. The line shown still carries the default name.
  EXPECT_EQ(LoadBytes(), "SFDOORS.DAT processed!\r\n");
  EXPECT_EQ(DoorInfo.userName, "");
  EXPECT_EQ(DoorInfo.comPort, 0);
  EXPECT_EQ(DoorInfo.minutesThisCall, 0);
}

TEST_F(DoorInfoTest, AMissingFileEndsTheProgramWithCodeZero) {
  platform::testing::TakeConsoleOutput();
  EXPECT_EQ(ExitCodeOf([] { LoadDoorInfo(); }), 0);
  EXPECT_EQ(platform::testing::TakeConsoleOutput(),
            "Unable to find SFDOORS.DAT\r\n2: File not found\r\n");
  // Two entries are a single error tone, unlike the three that a bad number line sounds.
  EXPECT_EQ(platform::testing::TakeTones().size(), 2u);

  // A missing directory gives DOS code 3, where a missing file in an existing directory gave 2.
  CommandLine = " /DAT=C:\\NODIR\\X.DAT";
  EXPECT_EQ(ExitCodeOf([] { LoadDoorInfo(); }), 0);
  EXPECT_EQ(platform::testing::TakeConsoleOutput(),
            "Unable to find C:\\NODIR\\X.DAT\r\n3: Path not found\r\n");
}

// Under /DEBUG the line after the name gives the host path it led to, and
// the log gets the name, the host path and the error.
TEST_F(DoorInfoTest, UnderDebugAMissingFileAlsoGivesItsHostPathOnScreenAndInTheLog) {
  // Keeps a mapping from the surrounding environment from giving drive D: a host path, which the
  // last case needs to be absent.
  platform::testing::UnsetEnv("VORTAN_DRIVE_D");
  struct Case {
    std::string dat;
    std::string hostPath;
    std::string error;
  };
  // The host path keeps the letter case of the DOS name, as "c:\\x.dat" shows. An unmapped drive
  // gives the same code 3 as a missing directory, so only the host path line tells the two apart.
  const Case cases[] = {
      {"C:\\NODIR\\X.DAT", Root() + "/NODIR/X.DAT", "3: Path not found"},
      {"c:\\x.dat", Root() + "/x.dat", "2: File not found"},
      {"D:\\X.DAT", "none: drive D: is not mapped (VORTAN_DRIVE_D)", "3: Path not found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dat);
    // The whole log is compared below, so a line left by the case before would fail this one.
    std::filesystem::remove(HostPath("V.LOG"));
    CommandLine = " /DEBUG /DAT=" + c.dat + " /LOG=C:\\V.LOG";
    // Called once the command line is set, because the log's name comes from its /LOG switch.
    SetUpLog();
    platform::testing::TakeConsoleOutput();
    EXPECT_EQ(ExitCodeOf([] { LoadDoorInfo(); }), 0);
    EXPECT_EQ(platform::testing::TakeConsoleOutput(),
              "Unable to find " + c.dat + "\r\nHost path: " + c.hostPath + "\r\n" + c.error + "\r\n");
    EXPECT_EQ(Read("V.LOG"), "        .   Unable to find " + c.dat + " (host path " + c.hostPath +
                                 "): " + c.error + "\r\n");
  }
}

TEST_F(DoorInfoTest, JunkNeverCrashesTheReader) {
  std::string junk;
  // 7919 is odd, so every run of 256 bytes holds each byte value once. Byte 26 comes first at
  // index 134, ahead of the first CR at 195, so the text ends within its first line.
  for (int i = 0; i < 5000; ++i) junk += static_cast<char>((i * 7919) & 0xff);
  const std::string cases[] = {
      junk,
      std::string(100000, 'A') + "\r\n" + std::string(100000, '9') + "\r\n",
      std::string(100000, '\r'),
      std::string(1, '\x1a'),
      "",
      "\r\n\r",
  };
  for (const std::string& bytes : cases) {
    Write("SFDOORS.DAT", bytes);
    LoadBytes();
    EXPECT_LE(DoorInfo.userName.size(), 30u);
    EXPECT_LE(DoorInfo.HostPath.size(), 80u);
    EXPECT_LE(DoorInfo.phoneNumber.size(), 12u);
  }
  Write("SFDOORS.DAT", cases[1]);
  LoadBytes();
  EXPECT_EQ(DoorInfo.userNumber, 0);
  EXPECT_EQ(DoorInfo.userName, std::string(30, '9'));
}

}  // namespace
