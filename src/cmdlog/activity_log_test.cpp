/*
 * Runs the log's start-up step, its line writer and its alarm against files in a temporary
 * directory, with a clock, keyboard, speaker and console that the tests feed and read back. A test
 * puts a command line in place, lets SetUpLog take the log's path from it, logs text and compares
 * the bytes in the log and in the fallback. Waiting moves the test clock, so pauses and retries
 * are checked to the millisecond. The end of the program arrives as the exception ProgramEnded
 * with its exit code. SetUpLog has to come before LogLine, because it decides where the lines go.
 */
#include "cmdlog/activity_log.h"

#include <gtest/gtest.h>


#include <cstdint>
#include <string>
#include <vector>

#include "cmdlog/command_line.h"
#include "fileio/dos_handles.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/dos_codes.h"
#include "platform/program_exit.h"
#include "platform/testing.h"
#include "support/host_files.h"
#include "support/host_users.h"
#include "support/log_socket.h"
#include "support/temp_dir.h"

namespace {

namespace pt = platform::testing;

const std::string kIndent(8, ' ');
constexpr char kFallback[] = "c/PRIVATE.LOG";  // FallbackLog, as the host sees it

// Drive C is mapped to the folder c of the temporary directory, so the fallback's DOS path leads
// to a file the test can read or find absent.
class ActivityLog : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    MakeDirectory("c");
    MapDriveC("c");
  }

  // Sets the global text directly, without InitCommandLine, so no /cmdline file is looked for. A
  // line with neither a /LOG= value nor /NOLOG would leave here as ProgramEnded.
  void UseCommandLine(const std::string& line) {
    CommandLine = line;
    SetUpLog();
  }
  // Host paths hold "/" and "-", which end a switch value unless quoted.
  std::string Quoted(const std::string& name) const { return "\"" + Path(name) + "\""; }
};

TEST_F(ActivityLog, WithoutLogOrNologTheSysopIsToldAndTheDoorEnds) {
  // Four ways to have no log name. In " /LOG= /DEBUG" the value starts at a blank, which ends it
  // at once. In " /LOG" the switch is found at position 2 as the last thing on the line, and its
  // value would start at position 7 of 5, so it is empty too.
  for (const std::string line : {"", " /DEBUG", " /LOG= /DEBUG", " /LOG"}) {
    pt::TakeConsoleOutput();
    pt::TakeTones();
    const uint64_t before = platform::MonotonicMs();
    CommandLine = line;
    try {
      SetUpLog();
      ADD_FAILURE() << "'" << line << "' went on";
    } catch (const pt::ProgramEnded& ended) {
      EXPECT_EQ(ended.code, 0);
    }
    EXPECT_EQ(pt::TakeConsoleOutput(),
              "\r\n"
              "/LOG= keyword is missing (or has embedded spaces) !\r\n"
              "\r\n"
              "/LOG= must be used to specify the full drive:\\path\\log\r\n"
              "of the log file to be used! See the README.LOG file included...\r\n"
              "\r\n"
              "For example: /LOG=C:\\SF\\CALLERS.TMP\r\n"
              "\r\n")
        << "'" << line << "'";
    const std::vector<pt::Tone> tones = pt::TakeTones();
    ASSERT_FALSE(tones.empty());
    // The extremes start at the far ends of the range, so the first tone replaces both.
    uint16_t low = 65535;
    uint16_t high = 0;
    for (const pt::Tone& tone : tones) {
      low = std::min(low, tone.hertz);
      high = std::max(high, tone.hertz);
    }
    EXPECT_EQ(low, 450);
    EXPECT_EQ(high, 550);
    // three warbles 75 ms apart, then the pause of about 32 seconds
    EXPECT_EQ(platform::MonotonicMs() - before, 2 * 75u + 31900u);
  }
}

// A key during the pause ends it and the door at once, whatever the key:
// one without a code (Alt-Backspace, Alt-Tab) as well as an ordinary one.
// A 'z' much later stands for the next key a sysop would press.
TEST_F(ActivityLog, AnyKeyEndsThePauseAfterTheMissingLogMessage) {
  // The timed events take a plain function pointer, so the lambda below can capture nothing;
  // static variables reach it without a capture.
  static uint8_t Character = 0;
  static uint8_t Scan = 0;
  const struct {
    const char* name;
    uint8_t character, scan;
  } keys[] = {{"Alt-Backspace", 0, 0x0E}, {"Alt-Tab", 0, 0xA5}, {"x", 'x', 0x2D}};
  for (const auto& key : keys) {
    SCOPED_TRACE(key.name);
    // Puts the clock back to 0 for each key, which is why the event times and the expected 1050
    // are absolute.
    pt::Reset();
    Character = key.character;
    Scan = key.scan;
    pt::AtMs(1000, [](void*) { pt::PushKey(Character, Scan); }, nullptr);
    // If the first key were taken but the pause went on to wait for another, the clock would run
    // past 1050 and the check below would show it.
    pt::AtMs(200000, [](void*) { pt::PushKeys("z"); }, nullptr);
    CommandLine = "";
    try {
      SetUpLog();
      ADD_FAILURE() << "went on";
    } catch (const pt::ProgramEnded& ended) {
      EXPECT_EQ(ended.code, 0);
    }
    // three warbles 75 ms apart, then 100 ms steps up to the one the key came in
    EXPECT_EQ(platform::MonotonicMs(), 1050u);
    EXPECT_FALSE(platform::KeyWaiting());
  }
}

TEST_F(ActivityLog, NologTouchesNoFile) {
  // /NOLOG wins over a /LOG= that names a usable file.
  UseCommandLine(" /NOLOG /LOG=" + Quoted("X.LOG"));
  LogLine(".   Deposit Requested");
  // Switches are matched in upper case, so /nolog counts as /NOLOG. With no /LOG= this time, the
  // path left by the earlier set-up has to be cleared.
  UseCommandLine(" /nolog");
  EXPECT_EQ(LogPath, "");
  LogLine(".   Deposit Requested");
  EXPECT_FALSE(Exists("X.LOG"));
  EXPECT_FALSE(Exists(kFallback));
  EXPECT_EQ(pt::TakeConsoleOutput(), "");
}

TEST_F(ActivityLog, LinesAreIndentedAndAppended) {
  UseCommandLine(" /LOG=" + Quoted("callers.tmp") + " /M=5");
  EXPECT_EQ(LogPath, Path("callers.tmp"));
  LogLine(".   Deposit Requested");
  EXPECT_EQ(Read("callers.tmp"), kIndent + ".   Deposit Requested\r\n");
  LogLine(".   Deposited 5 minutes");
  EXPECT_EQ(Read("callers.tmp"),
            kIndent + ".   Deposit Requested\r\n" + kIndent + ".   Deposited 5 minutes\r\n");
  EXPECT_FALSE(Exists(kFallback));
}

TEST_F(ActivityLog, DrivePathsAndTheDashThatEndsAValue) {
  MakeDirectory("c/SF");
  MakeDirectory("c/BBS");
  UseCommandLine(" /LOG=C:\\SF\\CALLERS.TMP");
  LogLine(".   Deposit Requested");
  EXPECT_EQ(Read("c/SF/CALLERS.TMP"), kIndent + ".   Deposit Requested\r\n");
  // Unquoted, the value stops before the dash, so the log becomes C:\BBS\DOOR; the quotes in the
  // next command line keep the dash in the name.
  UseCommandLine(" /LOG=C:\\BBS\\DOOR-LOG.TXT");
  LogLine("x");
  EXPECT_EQ(Read("c/BBS/DOOR"), kIndent + "x\r\n");
  UseCommandLine(" /LOG=\"C:\\BBS\\DOOR-LOG.TXT\"");
  LogLine("y");
  EXPECT_EQ(Read("c/BBS/DOOR-LOG.TXT"), kIndent + "y\r\n");
}

TEST_F(ActivityLog, LongTextsAndLongPaths) {
  UseCommandLine(" /LOG=" + Quoted("L.LOG"));
  const std::string text255(255, 't');
  LogLine(text255);
  // The limit counts the text alone: of 300 characters 255 stay, and the eight blanks and CR LF
  // come on top.
  LogLine(std::string(300, 'u'));
  EXPECT_EQ(Read("L.LOG"),
            kIndent + text255 + "\r\n" + kIndent + std::string(255, 'u') + "\r\n");

  // Two characters over the path limit. The name is relative, and no line is logged after this, so
  // the test checks the cut without writing to it.
  UseCommandLine(" /LOG=" + std::string(130, 'p'));
  EXPECT_EQ(LogPath, std::string(128, 'p'));
}

// A name or path from outside holding an escape sequence and a lone line
// feed stays on its one line, in the log and in the fallback alike; the
// control characters are shown with a caret.
TEST_F(ActivityLog, ControlCharactersFromOutsideCannotForgeALine) {
  // After the line feed comes an exact copy of a real line's start, eight blanks and the action
  // mark, so an unescaped line feed would make a believable second entry. The shown letter is the
  // code plus 64: escape, 27, gives 91, which is "[".
  const std::string forged = "Eve\x1b[2J\x1b[1;31m\n" + kIndent + ".   Withdrew 900 minutes\r\x7f\t";
  const std::string shown = "Eve^[[2J^[[1;31m^J" + kIndent + ".   Withdrew 900 minutes^M^?^I";
  struct Case {
    const char* what;
    std::string log;  // the /LOG= value
    std::string file;
    std::string indent;
  };
  const Case cases[] = {
      {"log", Quoted("callers.tmp"), "callers.tmp", kIndent},
      {"fallback", "Z:\\NODIR\\X.LOG", kFallback, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UseCommandLine(" /LOG=" + c.log);
    LogLine(forged + " began VORTAN with 5 minutes left at 12:00:00");
    EXPECT_EQ(Read(c.file), c.indent + shown + " began VORTAN with 5 minutes left at 12:00:00\r\n");
  }
}

// The text is cut to 255 characters first; the shown form may be longer.
TEST_F(ActivityLog, ATextOfControlsIsCutBeforeItIsShown) {
  UseCommandLine(" /LOG=" + Quoted("L.LOG"));
  // 255 escapes remain after the cut, shown as 510 characters. Cutting after the conversion would
  // leave about half as many.
  LogLine(std::string(300, '\x1b'));
  std::string shown;
  for (int i = 0; i < 255; ++i) shown += "^[";
  EXPECT_EQ(Read("L.LOG"), kIndent + shown + "\r\n");
}

TEST_F(ActivityLog, ALogThatCannotBeOpenedSendsItsLineToTheFallbackAtOnce) {
  const uint64_t before = platform::MonotonicMs();
  UseCommandLine(" /LOG=Z:\\NODIR\\X.LOG");
  LogLine(".   Withdrawl Requested");
  MakeDirectory("adir");
  UseCommandLine(" /LOG=" + Quoted("adir"));  // refused, but not by another node
  LogLine(".   Withdrew 3 minutes");
  EXPECT_EQ(Read(kFallback), ".   Withdrawl Requested\r\n.   Withdrew 3 minutes\r\n");
  // The clock moves when the code waits, so an unchanged time proves that neither refusal was
  // retried.
  EXPECT_EQ(platform::MonotonicMs(), before) << "no retry for a log that is simply refused";
}

// A link another node user planted in a shared directory is refused, and
// the log says so; a planted log sends its lines, and that, to the fallback.
TEST_F(ActivityLog, ALinkAnotherUserPlantedIsRefusedAndLogged) {
  if (!RunsAsRoot()) GTEST_SKIP() << "a link of another user needs root (lchown)";
  Write("c/VICTIM.DAT", "victim");
  MakeDirectory("c/NODE");
  for (const char* name : {"c/NODE/VORTAN.DAT", "c/NODE/VORTAN.LOG"}) {
    ASSERT_TRUE(MakeSymlink(Path("c/VICTIM.DAT"), Path(name)));
    ASSERT_TRUE(SetLinkOwner(Path(name), kOtherUser));
  }
  // Group write permission makes the folder one that other users can put files into, the situation
  // in which the link's owner matters.
  ASSERT_TRUE(SetFileMode(Path("c/NODE"), 0775));

  // This has to come before the open below, because SetUpLog is what makes refused links get
  // logged.
  UseCommandLine(" /LOG=C:\\CALLERS.TMP");
  EXPECT_EQ(HandleOpen("C:\\NODE\\VORTAN.DAT", 2), -1);
  // The refusal is logged during the failed open, and that logging opens a file itself; the caller
  // must still find the code of its own open.
  EXPECT_EQ(LastDosError, platform::kAccessDenied);
  EXPECT_EQ(Read("c/CALLERS.TMP"), kIndent + ".   Link refused: C:\\NODE\\VORTAN.DAT\r\n");

  UseCommandLine(" /LOG=C:\\NODE\\VORTAN.LOG");
  const uint64_t before = platform::MonotonicMs();
  LogLine(".   Deposit Requested");
  // The refusal comes first because it is logged while LogLine is still trying the log; the text
  // follows once that open has failed. Both lines are in the fallback and so have no indent.
  EXPECT_EQ(Read(kFallback), ".   Link refused: C:\\NODE\\VORTAN.LOG\r\n.   Deposit Requested\r\n");
  EXPECT_EQ(platform::MonotonicMs(), before) << "no retry for a refused link";
  EXPECT_EQ(Read("c/VICTIM.DAT"), "victim");
}

TEST_F(ActivityLog, NoFallbackEither) {
  // With drive C leading to a missing directory the fallback fails as well, with path not found,
  // 3, which is both the exit code and the number in the message.
  pt::SetEnv("VORTAN_DRIVE_C", Path("missing"));
  UseCommandLine(" /LOG=Z:\\NODIR\\X.LOG");
  pt::TakeConsoleOutput();
  try {
    LogLine("lost");
    ADD_FAILURE() << "LogLine went on";
  } catch (const pt::ProgramEnded& ended) {
    EXPECT_EQ(ended.code, platform::kPathNotFound);
  }
  EXPECT_EQ(pt::TakeConsoleOutput(), "Runtime error 3 at LogLine C:\\PRIVATE.LOG.\r\n");
}

// Kept at file scope because LetGo runs as a timed event and gets no argument; -1 means that
// nothing is held.
int16_t HeldHandle = -1;
void LetGo(void*) {
  HandleClose(HeldHandle);
  HeldHandle = -1;
}

TEST_F(ActivityLog, ABusyLogIsWaitedFor) {
  UseCommandLine(" /LOG=" + Quoted("BUSY.LOG"));
  LogLine("first");
  HeldHandle = HandleOpen(Path("BUSY.LOG").c_str(), 2);  // another appender
  ASSERT_GE(HeldHandle, 0);
  const uint64_t before = platform::MonotonicMs();
  // The release happens while LogLine is waiting. The line is written at the retry that falls on
  // that same moment, hence exactly 3000 ms.
  pt::AtMs(before + 3000, LetGo, nullptr);
  LogLine("second");
  EXPECT_EQ(platform::MonotonicMs() - before, 3000u);
  EXPECT_EQ(Read("BUSY.LOG"), kIndent + "first\r\n" + kIndent + "second\r\n");
  EXPECT_FALSE(Exists(kFallback));
}

TEST_F(ActivityLog, ALogBusyPastTheRetryPeriodGoesToTheFallback) {
  UseCommandLine(" /LOG=" + Quoted("BUSY.LOG"));
  LogLine("first");
  HeldHandle = HandleOpen(Path("BUSY.LOG").c_str(), 2);
  ASSERT_GE(HeldHandle, 0);
  const uint64_t before = platform::MonotonicMs();
  LogLine("second");
  // The whole wait is spent on the log; the fallback is free and adds nothing.
  EXPECT_EQ(platform::MonotonicMs() - before, 10000u);
  LetGo(nullptr);
  EXPECT_EQ(Read("BUSY.LOG"), kIndent + "first\r\n");
  EXPECT_EQ(Read(kFallback), "second\r\n");
}

TEST_F(ActivityLog, ABusyFallbackIsWaitedForToo) {
  UseCommandLine(" /LOG=Z:\\NODIR\\X.LOG");
  LogLine("one");
  HeldHandle = HandleOpen(Path(kFallback).c_str(), 2);
  ASSERT_GE(HeldHandle, 0);
  const uint64_t before = platform::MonotonicMs();
  pt::AtMs(before + 1500, LetGo, nullptr);
  LogLine("two");
  // The log on drive Z is refused without a retry, so these 1500 ms belong to the fallback alone.
  EXPECT_EQ(platform::MonotonicMs() - before, 1500u);
  EXPECT_EQ(Read(kFallback), "one\r\ntwo\r\n");
}

TEST_F(ActivityLog, AlarmSoundCountsItsRepeats) {
  struct Row {
    uint8_t repeats;
    bool stopOnKey;
    bool keyWaiting;
    int warbles;
    uint64_t waitedMs;
  };
  const Row rows[] = {
      {0, false, false, 1, 0},
      {1, false, false, 1, 0},
      {3, false, false, 3, 150},
      {3, false, true, 3, 150},
      {3, true, true, 1, 0},
  };
  for (const Row& row : rows) {
    // An earlier row may have left its key waiting, which would change what a row without a key
    // tests.
    platform::FlushKeyboard();
    if (row.keyWaiting) pt::PushKeys("k");
    pt::TakeTones();
    const uint64_t before = platform::MonotonicMs();
    AlarmSound(10, 12, 75, row.repeats, row.stopOnKey);
    // one warble: five times up, down, up, down over 10..12 Hz
    EXPECT_EQ(pt::TakeTones().size(), static_cast<std::size_t>(row.warbles * 5 * 4 * 3))
        << int(row.repeats) << (row.stopOnKey ? " stop" : "") << (row.keyWaiting ? " key" : "");
    EXPECT_EQ(platform::MonotonicMs() - before, row.waitedMs);
  }
}

TEST_F(ActivityLog, WarbleSweepsUpAndDownAndSkipsAnEmptySweep) {
  pt::TakeTones();
  Warble(450, 452);
  std::vector<uint16_t> heard;
  for (const pt::Tone& tone : pt::TakeTones()) heard.push_back(tone.hertz);
  std::vector<uint16_t> expected;
  for (int i = 0; i < 5; ++i) {
    // Both ends belong to each sweep, so the tone at a turning point is heard twice, also from one
    // round to the next.
    for (uint16_t hz : {450, 451, 452, 452, 451, 450, 450, 451, 452, 452, 451, 450}) {
      expected.push_back(hz);
    }
  }
  EXPECT_EQ(heard, expected);
  // With the low end above the high end no sweep has a step, so no tone sounds.
  Warble(500, 400);
  EXPECT_TRUE(pt::TakeTones().empty());
}

// With VORTAN_SYSLOG every line also goes to the host's log, /NOLOG or
// not, as "node N, NAME: " and its text without the action mark; the last
// message, sent by the log's exit step, says how the program ended.
TEST_F(ActivityLog, EveryLineGoesToTheHostLogAndTheLastMessageSaysHowItEnded) {
  const std::string socketPath = Path("log.sock");
  const int receiver = support::BindLogSocket(socketPath);
  ASSERT_GE(receiver, 0);
  // Has to be set before the command line is used, since SetUpLog reads it when it sets up the
  // host's log.
  pt::SetEnv("VORTAN_SYSLOG", socketPath);
  UseCommandLine(" /NOLOG");
  LogLine("a line before the caller is known");
  SetLogCaller(2, "ANN LEE");
  LogLine(".   Deposited 5 minutes\x1b[2J");
  EXPECT_THROW(platform::RuntimeErrorExit(101, "WriteRecord VORTAN.DAT"), pt::ProgramEnded);
  std::vector<std::string> texts;
  for (const std::string& message : support::TakeLogMessages(receiver)) {
    // Keeps the four characters of the priority and the text after "]: ", leaving out the header
    // between them. A syslog priority is facility * 8 + severity: 14 is 1 * 8 + 6, information,
    // and 11 is 1 * 8 + 3, an error.
    texts.push_back(message.substr(0, 4) + " " + message.substr(message.find("]: ") + 3));
  }
  support::CloseLogSocket(receiver);
  EXPECT_EQ(texts, (std::vector<std::string>{
                       "<14> node ?, ?: a line before the caller is known",
                       "<14> node 2, ANN LEE: Deposited 5 minutes^[[2J",
                       "<11> node 2, ANN LEE: call ended: run-time error 101 at WriteRecord "
                       "VORTAN.DAT, exit code 101",
                   }));
  EXPECT_FALSE(Exists(kFallback)) << "/NOLOG writes no file";
}

}  // namespace
