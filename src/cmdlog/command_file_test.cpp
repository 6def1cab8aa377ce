// The command line's start-up step, with command files in a temporary
// directory that is the current one for the test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cmdlog/command_line.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/testing.h"
#include "support/temp_dir.h"

namespace {

namespace pt = platform::testing;

// The folder cwd is the current directory, while bin1 and bin2 serve as PATH entries. PATH starts
// out empty, so the machine's own directories cannot supply a command file.
class CommandFile : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    for (const char* folder : {"cwd", "bin1", "bin2"}) MakeDirectory(folder);
    EnterDirectory("cwd");
    pt::SetEnv("PATH", "");
  }
  // Runs the start-up step on `tail` and gives what the local screen got.
  std::string Start(const std::string& tail) {
    // InitCommandLine builds the line anew from this tail, so one test can start several times
    // with changed files or a changed PATH. Output left from before is dropped first.
    pt::SetCommandTail(tail);
    pt::TakeConsoleOutput();
    InitCommandLine();
    return pt::TakeConsoleOutput();
  }
};

TEST_F(CommandFile, WithoutCmdlineTheTailIsTheCommandLine) {
  EXPECT_EQ(Start(" /M=5 'quoted x' -L"), "");
  EXPECT_EQ(CommandLine, " /M=5 'quoted x' -L");
  EXPECT_EQ(Start(""), "");
  EXPECT_EQ(CommandLine, "");
}

TEST_F(CommandFile, CommentsBlankLinesAndTrailingBlanksContributeNothing) {
  // The first line is cut at the semicolon to "/M=120 " and then loses its trailing blank. Lines
  // that end up empty are skipped before the joining blank is added, so they leave no gap.
  Write("cwd/BANK.CMD", "/M=120 ; maximum\r\n\r\n; just a comment\r\n/NOLOG   \r\n");
  EXPECT_EQ(Start(" /cmdline=BANK.CMD"), "");
  EXPECT_EQ(CommandLine, " /cmdline=BANK.CMD /M=120 /NOLOG");
  EXPECT_EQ(SwitchValue("/M"), 120);
}

TEST_F(CommandFile, ALeadingBlankStaysAndSwitchesAreStillFound) {
  // Only trailing blanks are trimmed, so the joining blank and the two leading ones make three
  // before /F. The last line counts although no line end follows it.
  Write("cwd/bank.cmd", "  /F=3\nlast");  // found whatever its case
  Start(" /cmdline=BANK.CMD");
  EXPECT_EQ(CommandLine, " /cmdline=BANK.CMD   /F=3 last");
  EXPECT_EQ(SwitchValue("/F"), 3);
}

TEST_F(CommandFile, TheCurrentDirectoryComesBeforeThePath) {
  Write("bin1/BANK.CMD", "/FROM=PATH");
  pt::SetEnv("PATH", Path("bin1"));
  Start(" /cmdline=BANK.CMD");
  EXPECT_EQ(SwitchText("/FROM"), "PATH");
  Write("cwd/BANK.CMD", "/FROM=CWD");
  Start(" /cmdline=BANK.CMD");
  EXPECT_EQ(SwitchText("/FROM"), "CWD");
}

TEST_F(CommandFile, HostPathIsSearchedInOrder) {
  Write("bin2/BANK.CMD", "/FROM=BIN2");
  // Covers a directory that does not exist, an empty entry, which is skipped, one without the
  // file, and one already ending in "/", which gets no second separator.
  pt::SetEnv("PATH", Path("none") + "::" + Path("bin1") + ":" + Path("bin2") + "/");
  Start(" /cmdline=BANK.CMD");
  EXPECT_EQ(SwitchText("/FROM"), "BIN2");
  Write("bin1/BANK.CMD", "/FROM=BIN1");
  Start(" /cmdline=BANK.CMD");
  EXPECT_EQ(SwitchText("/FROM"), "BIN1");
}

TEST_F(CommandFile, DosPathIsSearchedThroughTheDrives) {
  Write("bin2/BANK.CMD", "/FROM=DRIVE");
  pt::SetEnv("VORTAN_DRIVE_D", Path("bin1"));
  pt::SetEnv("VORTAN_DRIVE_E", dir_.string());
  pt::SetEnv("PATH", "D:\\;;E:\\BIN2");
  Start(" /cmdline=BANK.CMD");
  EXPECT_EQ(SwitchText("/FROM"), "DRIVE");
  // Without a semicolon the leading drive letter and colon decide. Split at colons, the entry
  // would fall apart into "E" and "\BIN2".
  pt::SetEnv("PATH", "E:\\BIN2");  // one entry, told by its drive
  Start(" /cmdline=BANK.CMD");
  EXPECT_EQ(SwitchText("/FROM"), "DRIVE");
}

TEST_F(CommandFile, ANameWithADirectoryIsOpenedByThatPathOnly) {
  Write("bin1/BANK.CMD", "/FROM=PATH");
  pt::SetEnv("PATH", Path("bin1"));
  // The failed load waits for a line from the keyboard; this supplies the Enter in advance.
  pt::PushLine("");
  const std::string typed = Path("cwd") + "/BANK.CMD";
  const std::string shown = Start(" /cmdline=\"" + typed + "\"");
  // Searching backwards from position 0 can match only at the start, so this tests the beginning
  // of the output and leaves open what the Enter adds after it.
  EXPECT_EQ(shown.rfind("Unable to find " + typed + " anywhere in your PATH\r\n"
                        "Press ENTER to continue\r\n", 0), 0u) << shown;
  EXPECT_EQ(CommandLine, " /cmdline=\"" + typed + "\"");
  Write("cwd/BANK.CMD", "/FROM=GIVEN");
  Start(" /cmdline=\"" + typed + "\"");
  EXPECT_EQ(SwitchText("/FROM"), "GIVEN");
}

TEST_F(CommandFile, AMissingFileShowsTheNameAsTypedAndWaitsForEnter) {
  pt::SetEnv("PATH", Path("bin1") + ":" + Path("bin2"));
  pt::PushLine("");
  const std::string shown = Start(" /cmdline=nothere.cmd /M=1");
  EXPECT_EQ(shown.rfind("Unable to find nothere.cmd anywhere in your PATH\r\n"
                        "Press ENTER to continue\r\n", 0), 0u) << shown;
  EXPECT_FALSE(platform::KeyWaiting()) << "the Enter was taken";
  EXPECT_EQ(CommandLine, " /cmdline=nothere.cmd /M=1");
}

TEST_F(CommandFile, UnderDebugAMissingFileAlsoGivesTheHostPathTried) {
  pt::PushLine("");
  // When the search finds nothing it gives back the name as typed, so the host path shown is the
  // one in the current directory.
  const std::string shown = Start(" /cmdline=nothere.cmd /DEBUG");
  EXPECT_EQ(shown.rfind("Unable to find nothere.cmd anywhere in your PATH\r\n"
                        "Host path: " + Path("cwd/nothere.cmd") + "\r\n"
                        "Press ENTER to continue\r\n", 0), 0u) << shown;
}

TEST_F(CommandFile, TooLongAWarningTheToneAndTheCut) {
  const std::string tail = " /cmdline=LONG.CMD " + std::string(81, 'x');  // 100 characters
  const std::string line = "/" + std::string(159, 'y');                  // 160 characters
  Write("cwd/LONG.CMD", line + "\r\n");
  const uint64_t before = platform::MonotonicMs();
  const std::string shown = Start(tail);
  // The full line would be 100 + 1 + 160 = 261 characters. The cut at 255 keeps the tail, the
  // joining blank and the first 154 characters of the file's line.
  const std::string expected = (tail + " " + line).substr(0, 255);
  EXPECT_EQ(CommandLine, expected);
  EXPECT_EQ(shown, "\r\nWARNING - Limit of 255 characters exceeded building command line!\r\n"
                   "Command line processed is:\r\n" + expected + "\r\n\r\n\r\n");
  const std::vector<pt::Tone> tones = pt::TakeTones();
  ASSERT_EQ(tones.size(), 1u);
  EXPECT_EQ(tones[0].hertz, 900);
  EXPECT_EQ(tones[0].durationMs, 75u);
  // The tone's 75 ms and the 5000 ms for reading the warning.
  EXPECT_EQ(platform::MonotonicMs() - before, 5075u);
}

TEST_F(CommandFile, ManyCommentLinesRaiseNoWarning) {
  std::string contents;
  // The comments amount to far more than 255 characters, but a line is counted towards the limit
  // only after its comment is removed and something is left.
  for (int i = 0; i < 500; ++i) contents += "; comment line " + std::to_string(i) + "\r\n";
  contents += "/OK\r\n";
  Write("cwd/C.CMD", contents);
  EXPECT_EQ(Start(" /cmdline=C.CMD"), "");
  EXPECT_EQ(CommandLine, " /cmdline=C.CMD /OK");
}

TEST_F(CommandFile, DebugFromTheFileShowsTheLengthAfterLoading) {
  // /DEBUG is looked up after the file is loaded, so it works from inside it. The tail's 15
  // characters, a blank and the 6 of /DEBUG give the length 22.
  Write("cwd/D.CMD", "/DEBUG\r\n");
  const uint64_t before = platform::MonotonicMs();
  const std::string shown = Start(" /cmdline=D.CMD");
  EXPECT_EQ(shown, "\r\nCommand Line Length: 22\r\nCommand Line:  /cmdline=D.CMD /DEBUG\r\n\r\n");
  EXPECT_EQ(platform::MonotonicMs() - before, 1000u);
}

TEST_F(CommandFile, ACmdlineInsideTheFileIsNotFollowed) {
  // The file is loaded once, for the /cmdline in the tail; one inside it is appended as ordinary
  // text.
  Write("cwd/A.CMD", "/cmdline=B.CMD /A\r\n");
  Write("cwd/B.CMD", "/B\r\n");
  Start(" /cmdline=A.CMD");
  EXPECT_EQ(CommandLine, " /cmdline=A.CMD /cmdline=B.CMD /A");
}

TEST_F(CommandFile, BinaryJunkNeverBreaksTheLine) {
  std::string junk;
  // 7919 is odd, so the products run through all 256 byte values before repeating, line ends,
  // semicolons and zero bytes among them. The long run of q that follows adds a line far beyond
  // the limit for one read.
  for (int i = 0; i < 70000; ++i) junk.push_back(static_cast<char>((i * 7919) % 256));
  junk += std::string(100000, 'q');
  Write("cwd/J.CMD", junk);
  Start(" /cmdline=J.CMD");
  EXPECT_LE(CommandLine.size(), 255u);
  EXPECT_EQ(CommandLine.rfind(" /cmdline=J.CMD", 0), 0u);
}

}  // namespace
