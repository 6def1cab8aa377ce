#include "cmdlog/activity_log.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cmdlog/command_line.h"
#include "fileio/share_mode.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/testing.h"

namespace {

namespace fs = std::filesystem;
namespace pt = platform::testing;

const std::string kIndent(8, ' ');

class ActivityLog : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/vortan-log-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    fs::create_directories(dir_ / "c");
    pt::SetEnv("VORTAN_DRIVE_C", (dir_ / "c").string());
    fallback_ = dir_ / "c" / "PRIVATE.LOG";
  }
  void TearDown() override { fs::remove_all(dir_); }

  void UseCommandLine(const std::string& line) {
    CommandLine = line;
    SetUpLog();
  }
  std::string Host(const std::string& name) const { return (dir_ / name).string(); }
  // Host paths hold "/" and "-", which end a switch value unless quoted.
  std::string Quoted(const std::string& name) const { return "\"" + Host(name) + "\""; }
  static std::string Get(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  fs::path dir_;
  fs::path fallback_;
};

TEST_F(ActivityLog, WithoutLogOrNologTheSysopIsToldAndTheDoorEnds) {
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

TEST_F(ActivityLog, NologTouchesNoFile) {
  UseCommandLine(" /NOLOG /LOG=" + Quoted("X.LOG"));
  LogLine(".   Deposit Requested");
  UseCommandLine(" /nolog");
  EXPECT_EQ(LogPath, "");
  LogLine(".   Deposit Requested");
  EXPECT_FALSE(fs::exists(Host("X.LOG")));
  EXPECT_FALSE(fs::exists(fallback_));
  EXPECT_EQ(pt::TakeConsoleOutput(), "");
}

TEST_F(ActivityLog, LinesAreIndentedAndAppended) {
  UseCommandLine(" /LOG=" + Quoted("callers.tmp") + " /M=5");
  EXPECT_EQ(LogPath, Host("callers.tmp"));
  LogLine(".   Deposit Requested");
  EXPECT_EQ(Get(Host("callers.tmp")), kIndent + ".   Deposit Requested\r\n");
  LogLine(".   Deposited 5 minutes");
  EXPECT_EQ(Get(Host("callers.tmp")),
            kIndent + ".   Deposit Requested\r\n" + kIndent + ".   Deposited 5 minutes\r\n");
  EXPECT_FALSE(fs::exists(fallback_));
}

TEST_F(ActivityLog, DrivePathsAndTheDashThatEndsAValue) {
  fs::create_directories(dir_ / "c" / "SF");
  fs::create_directories(dir_ / "c" / "BBS");
  UseCommandLine(" /LOG=C:\\SF\\CALLERS.TMP");
  LogLine(".   Deposit Requested");
  EXPECT_EQ(Get(dir_ / "c" / "SF" / "CALLERS.TMP"), kIndent + ".   Deposit Requested\r\n");
  UseCommandLine(" /LOG=C:\\BBS\\DOOR-LOG.TXT");
  LogLine("x");
  EXPECT_EQ(Get(dir_ / "c" / "BBS" / "DOOR"), kIndent + "x\r\n");
  UseCommandLine(" /LOG=\"C:\\BBS\\DOOR-LOG.TXT\"");
  LogLine("y");
  EXPECT_EQ(Get(dir_ / "c" / "BBS" / "DOOR-LOG.TXT"), kIndent + "y\r\n");
}

TEST_F(ActivityLog, LongTextsAndLongPaths) {
  UseCommandLine(" /LOG=" + Quoted("L.LOG"));
  const std::string text255(255, 't');
  LogLine(text255);
  LogLine(std::string(300, 'u'));
  EXPECT_EQ(Get(Host("L.LOG")),
            kIndent + text255 + "\r\n" + kIndent + std::string(255, 'u') + "\r\n");

  UseCommandLine(" /LOG=" + std::string(130, 'p'));
  EXPECT_EQ(LogPath, std::string(128, 'p'));
}

TEST_F(ActivityLog, ALogThatCannotBeOpenedSendsItsLineToTheFallbackAtOnce) {
  const uint64_t before = platform::MonotonicMs();
  UseCommandLine(" /LOG=Z:\\NODIR\\X.LOG");
  LogLine(".   Withdrawl Requested");
  fs::create_directories(dir_ / "adir");
  UseCommandLine(" /LOG=" + Quoted("adir"));  // refused, but not by another node
  LogLine(".   Withdrew 3 minutes");
  EXPECT_EQ(Get(fallback_), ".   Withdrawl Requested\r\n.   Withdrew 3 minutes\r\n");
  EXPECT_EQ(platform::MonotonicMs(), before) << "no retry for a log that is simply refused";
}

TEST_F(ActivityLog, NoFallbackEither) {
  pt::SetEnv("VORTAN_DRIVE_C", Host("missing"));
  UseCommandLine(" /LOG=Z:\\NODIR\\X.LOG");
  pt::TakeConsoleOutput();
  try {
    LogLine("lost");
    ADD_FAILURE() << "LogLine went on";
  } catch (const pt::ProgramEnded& ended) {
    EXPECT_EQ(ended.code, 3);
  }
  EXPECT_EQ(pt::TakeConsoleOutput(), "Runtime error 3 at LogLine C:\\PRIVATE.LOG.\r\n");
}

int16_t HeldHandle = -1;
void LetGo(void*) {
  HandleClose(HeldHandle);
  HeldHandle = -1;
}

TEST_F(ActivityLog, ABusyLogIsWaitedFor) {
  UseCommandLine(" /LOG=" + Quoted("BUSY.LOG"));
  LogLine("first");
  HeldHandle = HandleOpen(Host("BUSY.LOG").c_str(), 2);  // another appender
  ASSERT_GE(HeldHandle, 0);
  const uint64_t before = platform::MonotonicMs();
  pt::AtMs(before + 3000, LetGo, nullptr);
  LogLine("second");
  EXPECT_EQ(platform::MonotonicMs() - before, 3000u);
  EXPECT_EQ(Get(Host("BUSY.LOG")), kIndent + "first\r\n" + kIndent + "second\r\n");
  EXPECT_FALSE(fs::exists(fallback_));
}

TEST_F(ActivityLog, ALogBusyPastTheRetryPeriodGoesToTheFallback) {
  UseCommandLine(" /LOG=" + Quoted("BUSY.LOG"));
  LogLine("first");
  HeldHandle = HandleOpen(Host("BUSY.LOG").c_str(), 2);
  ASSERT_GE(HeldHandle, 0);
  const uint64_t before = platform::MonotonicMs();
  LogLine("second");
  EXPECT_EQ(platform::MonotonicMs() - before, 10000u);
  LetGo(nullptr);
  EXPECT_EQ(Get(Host("BUSY.LOG")), kIndent + "first\r\n");
  EXPECT_EQ(Get(fallback_), "second\r\n");
}

TEST_F(ActivityLog, ABusyFallbackIsWaitedForToo) {
  UseCommandLine(" /LOG=Z:\\NODIR\\X.LOG");
  LogLine("one");
  HeldHandle = HandleOpen(fallback_.c_str(), 2);
  ASSERT_GE(HeldHandle, 0);
  const uint64_t before = platform::MonotonicMs();
  pt::AtMs(before + 1500, LetGo, nullptr);
  LogLine("two");
  EXPECT_EQ(platform::MonotonicMs() - before, 1500u);
  EXPECT_EQ(Get(fallback_), "one\r\ntwo\r\n");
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
    for (uint16_t hz : {450, 451, 452, 452, 451, 450, 450, 451, 452, 452, 451, 450}) {
      expected.push_back(hz);
    }
  }
  EXPECT_EQ(heard, expected);
  Warble(500, 400);
  EXPECT_TRUE(pt::TakeTones().empty());
}

}  // namespace
