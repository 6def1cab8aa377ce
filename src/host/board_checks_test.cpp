// CheckHostFiles: SFNODE.DAT in the board's directory names the directory
// of SFSYSTEM.DAT; either missing ends the door after the message.
#include "host/board_checks.h"

#include <gtest/gtest.h>

#include "boardfiles/board_records.h"
#include "cmdlog/activity_log.h"
#include "host/board_dir_test_fixture.h"
#include "support/file_holder.h"
#include "platform/console.h"
#include "platform/dos_codes.h"
#include "platform/testing.h"

namespace {

// The whole screen text expected without /DEBUG, to be kept word for word in step with
// InstallProblemMessage. It has no final CR LF, because the prompt leaves the cursor on its line.
std::string InstallMessage(std::string_view path) {
  return "An error has occurred\r\n"
         "\r\n"
         "BE SURE TO CHECK YOUR INSTALLATION OF THIS PROGRAM!\r\n"
         "Attempted to find " + std::string(path) + "\r\n"
         "\r\n"
         "Possible problems are:\r\n"
         "\r\n"
         "There may have been trouble locating the environment variable SFPATH\r\n"
         "You may have forgotten to use the /P parameter\r\n"
         "You may have a corrupted SFDOORS file\r\n"
         "\r\n"
         "If all else fails:\r\n"
         "Contact the author of this program\r\n"
         "Let him know internal error K01S occurred for program 003\r\n"
         "\r\n"
         "Press ENTER to continue...";
}

class BoardChecksTest : public BoardDirTest {
 protected:
  void PlaceBoard(std::string_view nodeDir, std::string_view systemDir) {
    // The second record names a directory that is not made, so a check that read past the first
    // record would fail to find the system file.
    Write(std::string(nodeDir) + "SFNODE.DAT", boardfiles::NodeRecord("C:\\SYS\\") +
                                                   boardfiles::NodeRecord("C:\\OTHER\\"));
    Write(std::string(systemDir) + "SFSYSTEM.DAT", boardfiles::SystemRecord());
  }
  // Runs the check; gives the exit code (-1 when it returned) and the screen.
  int Check(std::string_view hostDir, std::string& screen) {
    // Drops output left from earlier steps, so `screen` holds only what this call wrote.
    platform::testing::TakeConsoleOutput();
    int code = -1;
    try {
      CheckHostFiles(hostDir);
    } catch (const platform::testing::ProgramEnded& ended) {
      // Under test the end of the program arrives as an exception, which lets the test go on and
      // look at the screen and the tones.
      code = ended.code;
    }
    screen = platform::testing::TakeConsoleOutput();
    return code;
  }
};

TEST_F(BoardChecksTest, BothFilesFoundReturnsQuietly) {
  PlaceBoard("SF/", "SYS/");
  std::string screen;
  EXPECT_EQ(Check("C:\\SF\\", screen), -1);
  EXPECT_EQ(screen, "");
}

TEST_F(BoardChecksTest, TheMessageNamesThePathTriedAndEndsAfterEnter) {
  struct Case {
    const char* hostDir;
    const char* attempted;
  };
  // In the last case the bare name is looked for in the current directory, the root of C:, which
  // has no node file because PlaceBoard puts it in SF/.
  const Case cases[] = {
      {"C:\\SF", "C:\\SFSFNODE.DAT"},  // no backslash is added
      {"C:\\NONE\\", "C:\\NONE\\SFNODE.DAT"},
      {"", "SFNODE.DAT"},
  };
  for (const Case& c : cases) {
    PlaceBoard("SF/", "SYS/");
    // Queued before the check, since the message waits for a line from the local keyboard.
    platform::testing::PushLine("");
    std::string screen;
    EXPECT_EQ(Check(c.hostDir, screen), 0) << c.hostDir;
    std::string message = InstallMessage(c.attempted);
    EXPECT_EQ(screen.substr(0, message.size()), message) << c.hostDir;  // then the echo of Enter
    // The prompt must have used up the queued line, leaving nothing for a later read.
    EXPECT_FALSE(platform::KeyWaiting());
    // Taking the tones in each round makes the count of 1 apply to this case alone.
    std::vector<platform::testing::Tone> tones = platform::testing::TakeTones();
    ASSERT_EQ(tones.size(), 1u);
    EXPECT_EQ(tones[0].hertz, 900);
    EXPECT_EQ(tones[0].durationMs, 75u);
  }
}

TEST_F(BoardChecksTest, UnderDebugTheMessageAndTheLogGiveTheHostPathTried) {
  PlaceBoard("SF/", "SYS/");
  CommandLine = " /DEBUG /LOG=C:\\V.LOG";
  // Called after the command line is set, so that the log goes to the file named by /LOG.
  SetUpLog();
  platform::testing::PushLine("");
  std::string screen;
  EXPECT_EQ(Check("C:\\NONE\\", screen), 0);
  std::string message = InstallMessage("C:\\NONE\\SFNODE.DAT");
  const std::string attempted = "Attempted to find C:\\NONE\\SFNODE.DAT\r\n";
  // The host path line belongs directly after the "Attempted to find" line: the position found
  // plus that line's size, CR LF included, is where it goes in.
  message.insert(message.find(attempted) + attempted.size(),
                 "Host path: " + HostPath("NONE/SFNODE.DAT") + "\r\n");
  EXPECT_EQ(screen.substr(0, message.size()), message);
  // The folder NONE is not there, so the open gives 3, and the log line carries that code with its
  // text.
  EXPECT_EQ(Read("V.LOG"), "        .   Attempted to find C:\\NONE\\SFNODE.DAT (host path " +
                               HostPath("NONE/SFNODE.DAT") + "): 3: Path not found\r\n");
}

TEST_F(BoardChecksTest, AnEmptyHostDirectoryIsTheCurrentDirectory) {
  // The node file goes to the root of C:, which the fixture has made the current directory.
  PlaceBoard("", "SYS/");
  std::string screen;
  EXPECT_EQ(Check("", screen), -1);
}

TEST_F(BoardChecksTest, TheSystemFileIsLookedForWhereTheNodeRecordSays) {
  // The system file does exist in C:\SYS, but the record names drive D:, so finding it would mean
  // that the record's drive was ignored.
  Write("SF/SFNODE.DAT", boardfiles::NodeRecord("D:\\SYS\\"));
  Write("SYS/SFSYSTEM.DAT", boardfiles::SystemRecord());
  std::string screen;
  EXPECT_EQ(Check("C:\\SF\\", screen), 0);
  // No line was queued, so no echo of Enter follows the prompt and the whole screen can be
  // compared.
  EXPECT_EQ(screen, InstallMessage("D:\\SYS\\SFSYSTEM.DAT"));
}

TEST_F(BoardChecksTest, FilesShorterThanOneRecordEndWithTheRuntimeError) {
  std::string screen;
  // An empty file opens without error, so the failure comes from the read and gives the run-time
  // error, not the installation message.
  Write("SF/SFNODE.DAT", "");
  EXPECT_EQ(Check("C:\\SF\\", screen), platform::kDiskReadError);
  EXPECT_EQ(screen.find("Runtime error 100 at "), 0u) << screen;

  Write("SF/SFNODE.DAT", boardfiles::NodeRecord("C:\\SF\\"));
  // One byte short of the 252-byte record. The node file is now whole and names its own directory,
  // so this time the second read is the one that fails.
  Write("SF/SFSYSTEM.DAT", boardfiles::SystemRecord().substr(0, 251));
  EXPECT_EQ(Check("C:\\SF\\", screen), platform::kDiskReadError);
}

TEST_F(BoardChecksTest, ALengthByteRunningPastTheRecordTakesOnlyTheRecordsBytes) {
  // 3 + 250 = 253 characters, more than the 237 that fit after the length byte.
  std::string longDir = "C:\\" + std::string(250, 'D');
  std::string record = boardfiles::NodeRecord(longDir);
  ASSERT_EQ(record.size(), 256u);
  // The builder keeps the full length in the length byte although the text is cut off at the
  // record's end, which is the mismatch this test needs.
  ASSERT_EQ(static_cast<uint8_t>(record[18]), 253);
  unsigned char bytes[256];
  std::copy(record.begin(), record.end(), bytes);
  EXPECT_EQ(SystemDirOfNodeRecord(bytes), longDir.substr(0, 237));

  Write("SF/SFNODE.DAT", record);
  std::string screen;
  EXPECT_EQ(Check("C:\\SF\\", screen), 0);
  // The cut directory has lost nothing but D's and has no final backslash, so the file name
  // follows the last D directly.
  EXPECT_EQ(screen, InstallMessage(longDir.substr(0, 237) + "SFSYSTEM.DAT"));
}

TEST_F(BoardChecksTest, ANodeFileHeldBusyIsRetriedForTenSeconds) {
  PlaceBoard("SF/", "SYS/");
  FileHolder holder = HoldFile("C:\\SF\\SFNODE.DAT", 17);  // write, deny all
  ASSERT_EQ(holder.openResult, 0);
  uint64_t before = platform::MonotonicMs();
  std::string screen;
  EXPECT_EQ(Check("C:\\SF\\", screen), 0);
  // Only the lower bound is checked: giving up before ten seconds fails the test, a longer wait
  // does not.
  EXPECT_GE(platform::MonotonicMs() - before, 10000u);
  EXPECT_EQ(screen, InstallMessage("C:\\SF\\SFNODE.DAT"));
  ReleaseFile(holder);
}

TEST_F(BoardChecksTest, ANodeFileReleasedWithinTheRetryIsRead) {
  PlaceBoard("SF/", "SYS/");
  FileHolder holder = HoldFile("C:\\SF\\SFNODE.DAT", 2);  // compatibility read-write
  ASSERT_EQ(holder.openResult, 0);
  // The release is set for 2.5 seconds from now, well inside the ten seconds of retrying. The
  // action gets the holder's address, so `holder` must live until it has run.
  platform::testing::AtMs(platform::MonotonicMs() + 2500, ReleaseFileAction, &holder);
  std::string screen;
  EXPECT_EQ(Check("C:\\SF\\", screen), -1);
  ReleaseFile(holder);
}

TEST(ClickSound, IsA900HertzClickAndAPause) {
  uint64_t before = platform::MonotonicMs();
  ClickSound();
  std::vector<platform::testing::Tone> tones = platform::testing::TakeTones();
  ASSERT_EQ(tones.size(), 1u);
  EXPECT_EQ(tones[0].hertz, 900);
  EXPECT_EQ(tones[0].durationMs, 75u);
  // The tone accounts for 75 of the 150 ms; the rest is the silent pause after it.
  EXPECT_EQ(platform::MonotonicMs() - before, 150u);
}

}  // namespace
