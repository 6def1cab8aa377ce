// ReturnTimeToHost and ClaimDoorFile: line 16 of the newest door
// information file in the board's directory, replaced whole.
#include "host/return_time.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "boardfiles/door_file.h"
#include "cmdlog/activity_log.h"
#include "host/board_dir_test_fixture.h"
#include "support/file_holder.h"
#include "platform/clock.h"
#include "platform/dos_codes.h"
#include "platform/testing.h"
#include "platform/testing_files.h"

namespace {

namespace fs = std::filesystem;
using boardfiles::CallerValues;
using boardfiles::DoorFileLines;
using boardfiles::DoorFileText;

class ReturnTimeTest : public BoardDirTest {
 protected:
  std::vector<std::string> Lines(std::string_view line16 = "0") const {
    std::vector<std::string> lines = DoorFileLines(CallerValues{});
    lines[15] = std::string(line16);
    return lines;
  }
  // Logs to C:\VORTAN.LOG, with /debug when `debug`.
  void UseLog(bool debug) {
    // Both forms name a log file, so a test without /debug shows that the switch alone keeps the
    // lines out, not the lack of a log to write to.
    CommandLine = debug ? " /debug /LOG=C:\\VORTAN.LOG" : " /LOG=C:\\VORTAN.LOG";
    SetUpLog();
  }
  // The log's messages alone: each line must start with eight blanks, which are checked and then
  // removed, so that the tests compare only the text given to LogLine.
  std::vector<std::string> LogLines() const {
    std::vector<std::string> lines = boardfiles::SplitDoorLines(Read("VORTAN.LOG"));
    for (std::string& line : lines) {
      EXPECT_EQ(line.substr(0, 8), "        ");
      line.erase(0, 8);
    }
    return lines;
  }
  // ClaimDoorFile of a minute, given up at once: its result.
  static uint16_t Claimed(std::string_view hostDir) {
    // The claim must read -1 on both ways out: after a failure because nothing may stay held, and
    // after a success because ReleaseDoorFile has given it up. A claim left behind would disturb
    // the next rewrite of the same file.
    DoorFileClaim door;
    const uint16_t rc = ClaimDoorFile(1, hostDir, door);
    if (rc == 0) ReleaseDoorFile(door);
    EXPECT_EQ(door.claim, -1);
    return rc;
  }
};

// A sum outside the signed 32-bit range is no line the board could take:
// the file stays as it was and the result says so.
TEST_F(ReturnTimeTest, LineSixteenChangesByTheMinutesTimesSixty) {
  struct Case {
    const char* line16;
    int32_t minutes;
    const char* expected;  // nullptr: refused, the file as it was
  };
  // The rows around the limits differ by one: 2147483587 + 60 is exactly 2147483647 and is
  // accepted, while 2147483588 + 60 is one too many and is refused. The rows with the extreme
  // minute counts need the product in 64 bits, since 2147483647 * 60 is 128849018820. "$10" is
  // read as hexadecimal, hence 16 with no minutes added.
  const Case cases[] = {
      {"0", 10, "600"},
      {"600", -10, "0"},
      {"0", -15, "-900"},
      {" 300", 1, "360"},
      {"300 ", 1, "60"},  // not a number: counts as 0
      {"abc", 1, "60"},
      {"", 2, "120"},
      {"40000", 1, "40060"},
      {"$10", 0, "16"},
      {"+5", 0, "5"},
      {"2147483587", 1, "2147483647"},
      {"-2147483588", -1, "-2147483648"},
      {"2147483588", 1, nullptr},
      {"-2147483589", -1, nullptr},
      {"2147483000", 20, nullptr},
      {"0", std::numeric_limits<int32_t>::max(), nullptr},
      {"-100", std::numeric_limits<int32_t>::min(), nullptr},
  };
  for (const Case& c : cases) {
    // The file is written anew for each row, so no row builds on the sum of the one before it.
    const std::string before = DoorFileText(Lines(c.line16));
    Write("SF/SFDOORS.DAT", before);
    EXPECT_EQ(ReturnTimeToHost(c.minutes, "C:\\SF\\"),
              c.expected == nullptr ? platform::kRangeCheckError : 0)
        << c.line16;
    // A refused sum must leave the very bytes that were there, because the claim is released
    // before any new content is put together.
    EXPECT_EQ(Read("SF/SFDOORS.DAT"), c.expected == nullptr ? before : DoorFileText(Lines(c.expected)))
        << "'" << c.line16 << "' " << c.minutes;
  }
}

// The second call starts from what the first one wrote: 0 becomes 600 and then 0 again. It can
// only succeed if the first call gave up its claim on the file.
TEST_F(ReturnTimeTest, TwoTransactionsChangeTheLineTwice) {
  Write("SF/SFDOORS.DAT", DoorFileText(Lines("0")));
  EXPECT_EQ(ReturnTimeToHost(10, "C:\\SF"), 0);
  EXPECT_EQ(ReturnTimeToHost(-10, "C:\\SF"), 0);
  EXPECT_EQ(Read("SF/SFDOORS.DAT"), DoorFileText(Lines("0")));
}

TEST_F(ReturnTimeTest, TheDirectoryGetsABackslashWhenLongerThanTwoCharacters) {
  struct Case {
    const char* hostDir;
    const char* file;      // where the door file lies, host separators
    const char* usedAs;    // the second ".   Path is " line
  };
  // "SF" has just two characters and so gets no backslash: the name becomes SFSFDOORS.DAT in the
  // current directory, not a file inside SF. "ABC", one character longer, is treated as a
  // directory. "C:" and "" both reach the current directory.
  const Case cases[] = {
      {"C:\\SF", "SF/SFDOORS.DAT", "C:\\SF\\"},
      {"C:\\SF\\", "SF/SFDOORS.DAT", "C:\\SF\\"},
      {"", "SFDOORS.DAT", ""},
      {"C:", "SFDOORS.DAT", "C:"},
      {"SF", "SFSFDOORS.DAT", "SF"},
      {"ABC", "ABC/SFDOORS.DAT", "ABC\\"},
  };
  for (const Case& c : cases) {
    // Whatever an earlier row left is removed first. Otherwise a row could find a door file that
    // is not its own, and LogLines would return the earlier row's messages as well.
    boardfiles::RemoveTree(HostPath("SF"));
    boardfiles::RemoveTree(HostPath("ABC"));
    fs::remove(HostPath("SFDOORS.DAT"));
    fs::remove(HostPath("SFSFDOORS.DAT"));
    fs::remove(HostPath("VORTAN.LOG"));
    Write(c.file, DoorFileText(Lines("0")));
    UseLog(true);
    EXPECT_EQ(ReturnTimeToHost(1, c.hostDir), 0) << c.hostDir;
    EXPECT_EQ(Read(c.file), DoorFileText(Lines("60"))) << c.hostDir;
    // The first path line shows hostDir as it was passed, the second as the rewrite uses it; they
    // differ only where a backslash was added.
    std::vector<std::string> expected = {
        std::string(".   Path is ") + c.hostDir, std::string(".   Path is ") + c.usedAs,
        ".   DATA is SFDOORS.DAT", ".   IOREsult rc = 0", ".   Rec 16 is 60"};
    EXPECT_EQ(LogLines(), expected) << c.hostDir;
  }
}

TEST_F(ReturnTimeTest, ADirectoryWithANulByteReachesNoFile) {
  // The name would end at the NUL on its way to DOS: "X" is not the door file.
  const std::string original = DoorFileText(Lines("0"));
  // X holds a complete door file, so a name cut short at the NUL would find it, rewrite it and
  // return 0 instead of the path error.
  Write("X", original);
  // The explicit length keeps the NUL in the string; built from the literal alone it would be just
  // "X". At two characters it also gets no backslash, so the file name follows the NUL directly.
  const std::string hostDir("X\0", 2);
  EXPECT_EQ(Claimed(hostDir), platform::kPathNotFound);
  EXPECT_EQ(ReturnTimeToHost(1, hostDir), platform::kPathNotFound);
  EXPECT_EQ(Read("X"), original);
}

TEST_F(ReturnTimeTest, TheNewestDoorFileInTheDirectoryIsTheOneRewritten) {
  Write("SF/SFDOORS.DAT", DoorFileText(Lines("0")));
  // SFFILE.DAT comes last in the order of precedence, so only its later time, set below, can make
  // it the choice. The two files also start with different numbers, which shows which one was
  // changed: 100 + 60 is 160.
  Write("SF/SFFILE.DAT", DoorFileText(Lines("100")));
  ASSERT_TRUE(boardfiles::SetLastWritten(HostPath("SF/SFDOORS.DAT"), 2026, 1, 5, 9, 0, 0));
  ASSERT_TRUE(boardfiles::SetLastWritten(HostPath("SF/SFFILE.DAT"), 2026, 1, 5, 9, 5, 0));
  EXPECT_EQ(ReturnTimeToHost(1, "C:\\SF\\"), 0);
  EXPECT_EQ(Read("SF/SFFILE.DAT"), DoorFileText(Lines("160")));
  EXPECT_EQ(Read("SF/SFDOORS.DAT"), DoorFileText(Lines("0")));
}

// ReturnTimeToHost still writes a short file back, but these lines are already within 80
// characters and end in CR LF, so the bytes come out the same.
TEST_F(ReturnTimeTest, FewerThanSixteenLinesComeBackUnchanged) {
  std::vector<std::string> lines = Lines();
  lines.resize(15);
  Write("SF/SFDOORS.DAT", DoorFileText(lines));
  UseLog(true);
  EXPECT_EQ(ReturnTimeToHost(3, "C:\\SF\\"), platform::kDataInvalid);
  EXPECT_EQ(Read("SF/SFDOORS.DAT"), DoorFileText(lines));
  EXPECT_EQ(LogLines().back(), ".   Rec 16 is 180");  // the change alone
}

TEST_F(ReturnTimeTest, LinesAreCutToEightyAndGetTheirLineEnds) {
  std::vector<std::string> lines = Lines("0");
  lines[1] = std::string(100, 'N');
  std::string text = DoorFileText(lines);
  // JoinLines puts CR LF after each line whether or not the original had it, so the expected text
  // below ends with the pair removed here.
  text.resize(text.size() - 2);  // the last line without its CR LF
  Write("SF/SFDOORS.DAT", text);
  EXPECT_EQ(ReturnTimeToHost(1, "C:\\SF\\"), 0);
  lines[1] = std::string(80, 'N');
  lines[15] = "60";
  EXPECT_EQ(Read("SF/SFDOORS.DAT"), DoorFileText(lines));
}

TEST_F(ReturnTimeTest, TheEndOfTextMarkEndsTheFileAndLoneLineFeedsStayInTheirLine) {
  std::vector<std::string> lines = Lines("0");
  lines[2] = "A\nB";
  Write("SF/SFDOORS.DAT", DoorFileText(lines) + "\x1a" + "junk after the mark\r\n");
  EXPECT_EQ(ReturnTimeToHost(1, "C:\\SF\\"), 0);
  lines[15] = "60";
  EXPECT_EQ(Read("SF/SFDOORS.DAT"), DoorFileText(lines));
}

TEST_F(ReturnTimeTest, EveryLineOfALongFileIsCarriedThrough) {
  std::vector<std::string> lines = Lines("0");
  for (int i = 33; i <= 75; ++i) lines.push_back("extra line " + std::to_string(i));
  Write("SF/SFDOORS.DAT", DoorFileText(lines));
  EXPECT_EQ(ReturnTimeToHost(2, "C:\\SF\\"), 0);
  lines[15] = "120";
  EXPECT_EQ(Read("SF/SFDOORS.DAT"), DoorFileText(lines));
}

// With no candidate present NewestDoorFile falls back to SFDOORS.DAT, so the claim is tried on
// that name and its code is what comes back. ClaimAndChange returns right after logging the code,
// hence no line about record 16.
TEST_F(ReturnTimeTest, AMissingFileChangesNothingAndLogsItsCodeUnderDebug) {
  MakeDirectory("SF");
  UseLog(true);
  EXPECT_EQ(ReturnTimeToHost(5, "C:\\SF\\"), platform::kFileNotFound);
  std::vector<std::string> expected = {".   Path is C:\\SF\\", ".   Path is C:\\SF\\",
                                       ".   DATA is SFDOORS.DAT", ".   IOREsult rc = 2"};
  EXPECT_EQ(LogLines(), expected);
  EXPECT_EQ(Entries("SF"), std::vector<std::string>{});
  // A missing directory gives a different code from a missing file. This call comes after the log
  // was compared because it adds lines of its own.
  EXPECT_EQ(ReturnTimeToHost(5, "C:\\NODIR\\"), platform::kPathNotFound);
}

TEST_F(ReturnTimeTest, WithoutDebugNothingIsLogged) {
  Write("SF/SFDOORS.DAT", DoorFileText(Lines("0")));
  UseLog(false);
  EXPECT_EQ(ReturnTimeToHost(5, "C:\\SF\\"), 0);
  EXPECT_FALSE(Exists("VORTAN.LOG"));
}

TEST_F(ReturnTimeTest, TheFileIsReplacedWholeUnderItsOwnNameModeAndCase) {
  Write("SF/sfdoors.dat", DoorFileText(Lines("0")));
  // A file left over under the working file's name must neither stop the rewrite nor remain: the
  // directory listing below holds the door file alone.
  Write("SF/sfdoors.$$$", "stale from an earlier run");
  fs::permissions(HostPath("SF/sfdoors.dat"), fs::perms(0640));
  uint64_t before = InodeOf("SF/sfdoors.dat");
  EXPECT_EQ(ReturnTimeToHost(1, "C:\\SF\\"), 0);
  EXPECT_EQ(Entries("SF"), std::vector<std::string>{"sfdoors.dat"});
  EXPECT_EQ(Read("SF/sfdoors.dat"), DoorFileText(Lines("60")));
  EXPECT_NE(InodeOf("SF/sfdoors.dat"), before);  // a new file took the name
  EXPECT_EQ(fs::status(HostPath("SF/sfdoors.dat")).permissions() & fs::perms::all,
            fs::perms(0640));
}

// The link stays; the file it leads to is replaced by a new one in its own
// directory, or rewritten in place where that directory cannot take one.
TEST_F(ReturnTimeTest, ASymbolicLinksFileIsReplacedInItsOwnDirectory) {
  for (bool blocked : {false, true}) {
    boardfiles::RemoveTree(HostPath("REAL"));
    boardfiles::RemoveTree(HostPath("SF"));
    // The target's name differs from the link's, so the listings of REAL and SF show where the new
    // file was made and what name it took.
    Write("REAL/DoorFile.Txt", DoorFileText(Lines("0")));
    fs::permissions(HostPath("REAL/DoorFile.Txt"), fs::perms(0604));
    // A directory standing under the working file's name keeps that file from being created, which
    // forces the rewrite in place.
    if (blocked) MakeDirectory("REAL/DoorFile.$$$");
    MakeDirectory("SF");
    fs::create_symlink(HostPath("REAL/DoorFile.Txt"), HostPath("SF/SFDOORS.DAT"));
    const uint64_t before = InodeOf("REAL/DoorFile.Txt");
    EXPECT_EQ(ReturnTimeToHost(1, "C:\\SF\\"), 0) << blocked;
    EXPECT_TRUE(fs::is_symlink(HostPath("SF/SFDOORS.DAT")));
    EXPECT_EQ(Read("REAL/DoorFile.Txt"), DoorFileText(Lines("60"))) << blocked;
    EXPECT_EQ(fs::status(HostPath("REAL/DoorFile.Txt")).permissions() & fs::perms::all,
              fs::perms(0604));
    EXPECT_EQ(Entries("SF"), std::vector<std::string>{"SFDOORS.DAT"});
    if (blocked) {
      // The unchanged inode shows a rewrite in place; in the other branch a new inode shows that a
      // new file took the name.
      EXPECT_EQ(InodeOf("REAL/DoorFile.Txt"), before);
      EXPECT_EQ(Entries("REAL"), (std::vector<std::string>{"DoorFile.$$$", "DoorFile.Txt"}));
    } else {
      EXPECT_NE(InodeOf("REAL/DoorFile.Txt"), before);
      EXPECT_EQ(Entries("REAL"), std::vector<std::string>{"DoorFile.Txt"});
    }
  }
}

TEST_F(ReturnTimeTest, WhereNoWorkingFileCanBeMadeTheFileIsRewrittenInPlace) {
  std::vector<std::string> lines = Lines("0");
  lines[1] = std::string(200, 'L');  // the longer original is cut back
  Write("SF/SFDOORS.DAT", DoorFileText(lines));
  // This takes the working file's name, as in the symbolic link test, but here the door file is an
  // ordinary one in its own directory.
  MakeDirectory("SF/SFDOORS.$$$");
  uint64_t before = InodeOf("SF/SFDOORS.DAT");
  EXPECT_EQ(ReturnTimeToHost(1, "C:\\SF\\"), 0);
  lines[1] = std::string(80, 'L');
  lines[15] = "60";
  EXPECT_EQ(Read("SF/SFDOORS.DAT"), DoorFileText(lines));
  EXPECT_EQ(InodeOf("SF/SFDOORS.DAT"), before);
}

// A disk that is full when the new file is written: the board keeps its
// file byte for byte, no working file is left, the result is the write's
// code, and the claim is given up (a later rewrite goes through).
TEST_F(ReturnTimeTest, AFullDiskLeavesTheFileAsItWasAndGivesTheWriteFault) {
  const std::string original = DoorFileText(Lines("0"));
  Write("SF/SFDOORS.DAT", original);
  const uint64_t before = InodeOf("SF/SFDOORS.DAT");
  // With room for no bytes at all, the very first write of the new content fails.
  platform::testing::DiskFullAfter(0);
  EXPECT_EQ(ReturnTimeToHost(1, "C:\\SF\\"), platform::kWriteFault);
  platform::testing::DiskHasRoom();
  EXPECT_EQ(Read("SF/SFDOORS.DAT"), original);
  EXPECT_EQ(InodeOf("SF/SFDOORS.DAT"), before);
  EXPECT_EQ(Entries("SF"), std::vector<std::string>{"SFDOORS.DAT"});
  EXPECT_EQ(ReturnTimeToHost(1, "C:\\SF\\"), 0);
  EXPECT_EQ(Read("SF/SFDOORS.DAT"), DoorFileText(Lines("60")));
}

TEST_F(ReturnTimeTest, ADiskThatFillsPartWayLeavesTheFileAsItWas) {
  const std::string original = DoorFileText(Lines("0"));
  Write("SF/SFDOORS.DAT", original);
  // Half of the text fits, so the fault comes after part of the new content is written. The
  // unfinished file must go and the original must stay under its name.
  platform::testing::DiskFullAfter(original.size() / 2);
  EXPECT_EQ(ReturnTimeToHost(1, "C:\\SF\\"), platform::kWriteFault);
  platform::testing::DiskHasRoom();
  EXPECT_EQ(Read("SF/SFDOORS.DAT"), original);
  EXPECT_EQ(Entries("SF"), std::vector<std::string>{"SFDOORS.DAT"});
}

TEST_F(ReturnTimeTest, AFullDiskInPlaceLeavesTheFileAsItWas) {
  // Through a symbolic link, and where no working file can be made (beside
  // the link's file too).
  Write("REAL/DOORFILE.TXT", DoorFileText(Lines("0")));
  MakeDirectory("REAL/DOORFILE.$$$");
  MakeDirectory("SF");
  fs::create_symlink(HostPath("REAL/DOORFILE.TXT"), HostPath("SF/SFDOORS.DAT"));
  std::vector<std::string> lines = Lines("0");
  lines[1] = std::string(200, 'L');
  // The two files cover both directions of a rewrite in place: the linked one grows by a byte ("0"
  // to "60"), while this one shrinks by 119, losing 120 letters and gaining that byte.
  Write("NODE/SFDOORS.DAT", DoorFileText(lines));
  MakeDirectory("NODE/SFDOORS.$$$");
  const std::string linked = Read("REAL/DOORFILE.TXT");
  const std::string longer = Read("NODE/SFDOORS.DAT");
  for (uint64_t room : {uint64_t{0}, uint64_t{100}}) {
    platform::testing::DiskFullAfter(room);
    EXPECT_EQ(ReturnTimeToHost(1, "C:\\SF\\"), 29) << room;
    // The limit is set again so that the second rewrite starts with the same room as the first,
    // whatever the first one used up.
    platform::testing::DiskFullAfter(room);
    EXPECT_EQ(ReturnTimeToHost(1, "C:\\NODE\\"), 29) << room;
    platform::testing::DiskHasRoom();
    EXPECT_EQ(Read("REAL/DOORFILE.TXT"), linked) << room;
    EXPECT_TRUE(fs::is_symlink(HostPath("SF/SFDOORS.DAT")));
    EXPECT_EQ(Read("NODE/SFDOORS.DAT"), longer) << room;
  }
  EXPECT_EQ(Entries("SF"), std::vector<std::string>{"SFDOORS.DAT"});
  EXPECT_EQ(Entries("NODE"), (std::vector<std::string>{"SFDOORS.$$$", "SFDOORS.DAT"}));
  // Once there is room the same rewrite goes through, so the failed attempts left no claim on the
  // file behind.
  EXPECT_EQ(ReturnTimeToHost(1, "C:\\SF\\"), 0);
  EXPECT_EQ(Read("REAL/DOORFILE.TXT"), DoorFileText(Lines("60")));
}

// The claim comes first, before the file is read: a file held against
// writers or readers gives the claim's busy code and stays as it was.
TEST_F(ReturnTimeTest, AFileHeldAgainstWritersIsGivenUpAfterTenSeconds) {
  std::string original = DoorFileText(Lines("0"));
  Write("SF/SFDOORS.DAT", original);
  FileHolder holder = HoldFile("C:\\SF\\SFDOORS.DAT", 32);  // read, deny write
  // If the holder did not get the file there would be no conflict to test, so the test stops here.
  ASSERT_EQ(holder.openResult, 0);
  uint64_t before = platform::MonotonicMs();
  EXPECT_EQ(ReturnTimeToHost(1, "C:\\SF\\"), 163);
  // The elapsed time shows that the busy result was retried for the full ten seconds and not
  // returned at once.
  EXPECT_GE(platform::MonotonicMs() - before, 10000u);
  ReleaseFile(holder);
  EXPECT_EQ(Read("SF/SFDOORS.DAT"), original);
  EXPECT_EQ(Entries("SF"), std::vector<std::string>{"SFDOORS.DAT"});
}

TEST_F(ReturnTimeTest, AFileHeldBusyIsWaitedForAndThenRewritten) {
  Write("SF/SFDOORS.DAT", DoorFileText(Lines("0")));
  for (uint8_t mode : {uint8_t{1}, uint8_t{32}}) {  // blocks the read, the claim
    FileHolder holder = HoldFile("C:\\SF\\SFDOORS.DAT", mode);
    ASSERT_EQ(holder.openResult, 0);
    // The release is set for three seconds ahead, well inside the ten seconds of retrying, so a
    // later attempt at the claim succeeds.
    platform::testing::AtMs(platform::MonotonicMs() + 3000, ReleaseFileAction, &holder);
    EXPECT_EQ(ReturnTimeToHost(1, "C:\\SF\\"), 0) << int{mode};
    ReleaseFile(holder);
  }
  // The file is written once, before the loop, so the two rewrites add up: 60 for each mode.
  EXPECT_EQ(Read("SF/SFDOORS.DAT"), DoorFileText(Lines("120")));
}

TEST_F(ReturnTimeTest, AFileHeldAgainstReadersIsGivenUpAfterTenSeconds) {
  std::string original = DoorFileText(Lines("0"));
  Write("SF/SFDOORS.DAT", original);
  FileHolder holder = HoldFile("C:\\SF\\SFDOORS.DAT", 1);  // compatibility write
  ASSERT_EQ(holder.openResult, 0);
  EXPECT_EQ(ReturnTimeToHost(1, "C:\\SF\\"), 163);
  ReleaseFile(holder);
  EXPECT_EQ(Read("SF/SFDOORS.DAT"), original);
}

// ClaimDoorFile: the first step of a move, which holds the claim until the
// move puts the new file in place or gives it up.
class ClaimDoorFileTest : public ReturnTimeTest {};

// The steps go from nothing to a usable file: no directory gives 3, no file gives 2, fifteen lines
// give 13, and sixteen give 0.
TEST_F(ClaimDoorFileTest, GivesZeroTheDosCodeOrDataInvalid) {
  EXPECT_EQ(Claimed("C:\\SF\\"), 3);
  MakeDirectory("SF");
  EXPECT_EQ(Claimed("C:\\SF\\"), 2);
  std::vector<std::string> lines = Lines();
  lines.resize(15);
  Write("SF/SFDOORS.DAT", DoorFileText(lines));
  EXPECT_EQ(Claimed("C:\\SF\\"), 13);
  // Growing the list back to sixteen adds an empty last line. It counts as a line, and its text,
  // not being a number, counts as 0.
  lines.resize(16);
  Write("SF/SFDOORS.DAT", DoorFileText(lines));
  EXPECT_EQ(Claimed("C:\\SF"), 0);
  // Fifteen CRs make fifteen lines. The three after the 0x1A byte lie beyond the end of the text;
  // if they counted there would be eighteen lines and the claim would succeed.
  Write("SF/SFDOORS.DAT", std::string(15, '\r') + "\x1a\r\r\r");
  EXPECT_EQ(Claimed("C:\\SF\\"), 13);
}

// The newest file is chosen by its time alone, before its content is read. SFMESS.DAT is thirty
// seconds newer but has three lines, so both functions give 13 and do not fall back to the
// complete SFDOORS.DAT.
TEST_F(ClaimDoorFileTest, ChoosesTheFileAsTheRewriteDoes) {
  std::vector<std::string> shortFile = Lines();
  shortFile.resize(3);
  Write("SF/SFDOORS.DAT", DoorFileText(Lines()));
  Write("SF/SFMESS.DAT", DoorFileText(shortFile));
  ASSERT_TRUE(boardfiles::SetLastWritten(HostPath("SF/SFDOORS.DAT"), 2026, 1, 5, 9, 0, 0));
  ASSERT_TRUE(boardfiles::SetLastWritten(HostPath("SF/SFMESS.DAT"), 2026, 1, 5, 9, 0, 30));
  EXPECT_EQ(Claimed("C:\\SF\\"), 13);
  EXPECT_EQ(ReturnTimeToHost(1, "C:\\SF\\"), 13);
}

TEST_F(ClaimDoorFileTest, AnotherNodesHoldGivesItsBusyCodeAfterTheRetry) {
  struct Case {
    uint8_t heldMode;
    uint16_t expected;
  };
  const Case cases[] = {
      {32, 163},  // read deny-write: readable, but no claim to replace it
      {1, 163},   // compatibility write: the claim conflicts, as it would with a reader
      {64, 163},  // read deny-none: the claim still conflicts
  };
  std::string original = DoorFileText(Lines("42"));
  Write("SF/SFDOORS.DAT", original);
  for (const Case& c : cases) {
    FileHolder holder = HoldFile("C:\\SF\\SFDOORS.DAT", c.heldMode);
    ASSERT_EQ(holder.openResult, 0);
    uint64_t before = platform::MonotonicMs();
    EXPECT_EQ(Claimed("C:\\SF\\"), c.expected) << int{c.heldMode};
    EXPECT_GE(platform::MonotonicMs() - before, 10000u);
    ReleaseFile(holder);
  }
  // With the holders gone the claim succeeds at once, so none of the attempts that timed out kept
  // anything open.
  EXPECT_EQ(Claimed("C:\\SF\\"), 0);
  EXPECT_EQ(Read("SF/SFDOORS.DAT"), original);
}

TEST_F(ClaimDoorFileTest, UnderDebugAClaimThatFailsLogsThePathTriedAndItsCode) {
  struct Case {
    const char* hostDir;
    const char* file;  // the door file written, host separators; "" for none
    int lines;
    uint16_t rc;
    uint16_t logged;   // the claim's own result, as the log shows it
  };
  // KEEP.TXT is there only to make the directory exist, which turns the code from 3 into 2. In the
  // last row the claim itself succeeds and logs 0; the 13 comes from counting fifteen lines
  // afterwards, and ClaimDoorFile then returns without logging a record 16.
  const Case cases[] = {
      {"C:\\NODIR", "", 0, 3, 3},
      {"C:\\SF", "SF/KEEP.TXT", 0, 2, 2},
      {"C:\\SF\\", "SF/SFDOORS.DAT", 15, 13, 0},
  };
  for (const Case& c : cases) {
    boardfiles::RemoveTree(HostPath("SF"));
    fs::remove(HostPath("VORTAN.LOG"));
    if (*c.file != '\0') {
      std::vector<std::string> lines = Lines();
      lines.resize(static_cast<std::size_t>(c.lines));
      Write(c.file, DoorFileText(lines));
    }
    UseLog(true);
    EXPECT_EQ(Claimed(c.hostDir), c.rc) << c.hostDir;
    // Adding the backslash whenever it is missing matches DoorDirectory here because each hostDir
    // in the table is longer than two characters.
    const std::string used = std::string(c.hostDir).back() == '\\' ? c.hostDir
                                                                    : std::string(c.hostDir) + "\\";
    const std::vector<std::string> expected = {
        std::string(".   Path is ") + c.hostDir, ".   Path is " + used, ".   DATA is SFDOORS.DAT",
        ".   IOREsult rc = " + std::to_string(c.logged)};
    EXPECT_EQ(LogLines(), expected) << c.hostDir;
  }
  // Without /debug nothing is logged.
  fs::remove(HostPath("VORTAN.LOG"));
  UseLog(false);
  EXPECT_EQ(Claimed("C:\\NODIR"), 3);
  EXPECT_FALSE(Exists("VORTAN.LOG"));
}

// A claim given up changes nothing; under /debug it logs what the
// rewrite would have logged.
TEST_F(ClaimDoorFileTest, AClaimGivenUpChangesNothing) {
  std::string original = DoorFileText(Lines("42"));
  Write("SF/SFDOORS.DAT", original);
  // A fixed time in the past makes any write to the file show up as a changed time below.
  ASSERT_TRUE(boardfiles::SetLastWritten(HostPath("SF/SFDOORS.DAT"), 2026, 1, 5, 9, 0, 0));
  auto written = fs::last_write_time(HostPath("SF/SFDOORS.DAT"));
  uint64_t inode = InodeOf("SF/SFDOORS.DAT");
  UseLog(true);
  DoorFileClaim door;
  EXPECT_EQ(ClaimDoorFile(-1, "C:\\SF\\", door), 0);
  EXPECT_EQ(door.content, DoorFileText(Lines("-18")));
  ReleaseDoorFile(door);
  EXPECT_EQ(Read("SF/SFDOORS.DAT"), original);
  EXPECT_EQ(fs::last_write_time(HostPath("SF/SFDOORS.DAT")), written);
  EXPECT_EQ(InodeOf("SF/SFDOORS.DAT"), inode);
  EXPECT_EQ(LogLines(), (std::vector<std::string>{".   Path is C:\\SF\\", ".   Path is C:\\SF\\",
                                                  ".   DATA is SFDOORS.DAT", ".   IOREsult rc = 0",
                                                  ".   Rec 16 is -18"}));
  EXPECT_EQ(Entries("SF"), std::vector<std::string>{"SFDOORS.DAT"});
}

}  // namespace
