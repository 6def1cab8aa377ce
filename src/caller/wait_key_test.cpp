// WaitKey: keys from both sides, the dropped ones, the inactivity warning
// and logoff at their seconds (also across midnight), the used-up time,
// Alt-F2, and a key taken the moment it arrives.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "caller/caller_test_fixture.h"
#include "platform/program_exit.h"
#include "util/keyboard.h"

namespace {

constexpr std::string_view kWarning =
    "\r\nYou have another minute to execute a\r\ncommand or you will be logged off!\r\n";
constexpr std::string_view kLoggedOff =
    "\r\n\r\nYou are being logged off! \r\nYou have not pressed a key for 3 minutes!\r\n\r\n";
constexpr std::string_view kOutOfTime = "\r\n\r\nYOU HAVE RUN OUT OF LOGON TIME!\r\n";
constexpr std::string_view kHangUpCommands = "\x01\x01\x01" "ATH\r";

using WaitKeyTest = CallerTest;

std::string S(std::string_view a) { return std::string(a); }

// With the deadline T 180 s after the start: nothing at T - 60, the three
// bells from T - 59 one second apart, then the warning and the prompt;
// the logoff at T + 1, then the hang-up sequence. Started before midnight
// the deadline comes back into the new day, so the offsets are the same.
TEST_F(WaitKeyTest, WarnsAtTMinus59AndLogsOffAtTPlus1AlsoAcrossMidnight) {
  struct Row {
    uint8_t hour, minute, second;
  };
  const Row rows[] = {{12, 0, 0}, {23, 58, 30}, {23, 57, 0}, {23, 59, 59}};
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << int{row.hour} << ":" << int{row.minute} << ":" << int{row.second});
    Restart();
    line::SetTime(row.hour, row.minute, row.second);
    DoorInfo.logonSeconds = SecondsSinceMidnight();
    StartCallTime();
    OpenLine();
    platform::MoveCursor(1, 10);
    platform::ConsoleWrite("Enter Option: 1");
    Screen();
    const uint64_t t0 = platform::MonotonicMs();
    const std::string warned = "\a\a\a" + S(kWarning) + "Enter Option: 1";
    CheckAt({
        {t0 + 120990, "", true},
        {t0 + 121010, "\a", true},
        {t0 + 122010, "\a\a", true},
        {t0 + 123010, "\a\a\a", true},
        {t0 + 124010, warned, true},
        {t0 + 180990, warned, true},
        {t0 + 181010, warned + S(kLoggedOff), true},
        {t0 + 183990, warned + S(kLoggedOff), true},
        {t0 + 184010, warned + S(kLoggedOff) + "\x01\x01\x01", true},
        {t0 + 185490, warned + S(kLoggedOff) + "\x01\x01\x01", true},
        {t0 + 185510, warned + S(kLoggedOff) + S(kHangUpCommands), true},
        {t0 + 186990, warned + S(kLoggedOff) + S(kHangUpCommands), true},
    });
    EXPECT_EQ(EndCode([] { WaitKey(); }), 0);
    EXPECT_EQ(platform::EndingNoted(), "idle time-out");
    EXPECT_EQ(platform::MonotonicMs() - t0, 187000u);
    EXPECT_EQ(AllSent(), warned + S(kLoggedOff) + S(kHangUpCommands));
    EXPECT_EQ(Screen(), S(kWarning) + "Enter Option: 1" + S(kLoggedOff));
    EXPECT_FALSE(line::LineDtr(1));
    EXPECT_EQ(line::LineHangUps(1), 1);
  }
}

TEST_F(WaitKeyTest, TheWarningRepeatsWhatStoodLeftOfTheCursor) {
  struct Row {
    int column;  // where the cursor stands on row 12
    const char* prompt;
  };
  const Row rows[] = {{1, ""}, {16, "Amount (0-25): "}, {80, ""}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.column);
    Restart();
    OpenLine();
    platform::MoveCursor(1, 12);
    if (row.column == 80) {
      platform::ConsoleWrite(std::string(79, '-'));
    } else {
      platform::ConsoleWrite(row.prompt);
    }
    ASSERT_EQ(platform::CursorColumn(), row.column);
    const std::string prompt = row.column == 80 ? std::string(79, '-') : row.prompt;
    At(125000, [] { line::LineSend(1, "5"); });
    EXPECT_EQ(WaitKey(), '5');
    EXPECT_EQ(Sent(), "\a\a\a" + S(kWarning) + prompt);
  }
}

// The prompt shown again after the warning is the cells that stood left of
// the cursor, shown the same way again: what the caller had typed, an
// escape sequence and a tab included, acts neither when it was echoed nor
// when it is shown again.
TEST_F(WaitKeyTest, TheWarningShowsTheTypedPromptAgainCellForCell) {
  OpenLine();
  ShowPromptBelowAKeptLine("Amount (0-25): ");
  const std::string typed = "\x1b[2J\t1";
  CallerSends(typed);
  At(125000, [] { line::LineSend(1, "\r"); });
  std::string answer;
  InputLine(answer, 10, "25");
  platform::DelayMs(10);
  EXPECT_EQ(answer, typed);
  const std::string prompt = "Amount (0-25): " + typed;
  EXPECT_EQ(Sent(), typed + "\a\a\a" + S(kWarning) + prompt + "\n\r");
  EXPECT_EQ(Screen(), typed + S(kWarning) + prompt + "\n\r");
  EXPECT_EQ(ScreenRow(5), "kept");
  EXPECT_EQ(ScreenRow(12), prompt);
  EXPECT_EQ(ScreenRow(13), "You have another minute to execute a");
  EXPECT_EQ(ScreenRow(14), "command or you will be logged off!");
  EXPECT_EQ(ScreenRow(15), prompt);
  EXPECT_EQ(platform::CursorRow(), 16);
}

// The three minutes and the caller's hour are time passing: the time of
// day set back or ahead during the wait (a daylight-saving change, a clock
// step) neither ends the wait early nor stretches it.
TEST_F(WaitKeyTest, AStepOfTheTimeOfDayMovesNeitherLimit) {
  struct Row {
    const char* what;
    uint8_t hour, minute, second;  // the time of day 30 s into the wait
  };
  const Row rows[] = {
      {"set back an hour", 11, 0, 30},
      {"set back two seconds", 12, 0, 28},
      {"set ahead an hour", 13, 0, 30},
      {"set ahead past midnight", 0, 0, 30},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Restart();
    OpenLine();
    const uint64_t t0 = platform::MonotonicMs();
    At(t0 + 30000, [row] { line::SetTime(row.hour, row.minute, row.second); });
    CheckAt({{t0 + 120990, "", true}, {t0 + 121010, "\a", true}});
    EXPECT_EQ(EndCode([] { WaitKey(); }), 0);
    EXPECT_EQ(platform::EndingNoted(), "idle time-out");
    EXPECT_EQ(platform::MonotonicMs() - t0, 187000u);
    EXPECT_EQ(AllSent(), "\a\a\a" + S(kWarning) + S(kLoggedOff) + S(kHangUpCommands));
  }
}

// A key restarts the three minutes: a second WaitKey after a key at 100 s
// warns 121 s after that key, not 121 s after the first start.
TEST_F(WaitKeyTest, EveryReturnedKeyRestartsTheThreeMinutes) {
  OpenLine();
  At(100000, [] { line::LineSend(1, "1"); });
  EXPECT_EQ(WaitKey(), '1');
  EXPECT_EQ(Sent(), "");
  CheckAt({{220990, "", true}, {221010, "\a", true}});
  At(222000, [] { line::PushKeys("2"); });
  EXPECT_EQ(WaitKey(), '2');
}

// Keys are taken the moment they arrive, although WaitKey sleeps between
// the seconds.
TEST_F(WaitKeyTest, AKeyOrByteIsTakenTheMomentItArrives) {
  OpenLine();
  At(2537, [] { line::LineSend(1, "7"); });
  EXPECT_EQ(WaitKey(), '7');
  EXPECT_EQ(platform::MonotonicMs(), 2537u);
  At(3701, [] { line::PushKeys("q"); });
  EXPECT_EQ(WaitKey(), 'q');
  EXPECT_EQ(platform::MonotonicMs(), 3701u);
}

// A local extended key that has no code is dropped without holding up the
// watch: the caller's byte that comes later is still taken at once.
TEST_F(WaitKeyTest, AKeyWithoutACodeDoesNotHoldUpTheWatch) {
  OpenLine();
  line::PushKey(0, 0x01);  // no code for this scan code
  At(1500, [] { line::LineSend(1, "4"); });
  EXPECT_EQ(WaitKey(), '4');
  EXPECT_EQ(platform::MonotonicMs(), 1500u);
  EXPECT_FALSE(KeyPressed());
}

// What WaitKey returns after keys from either side, with and without an
// output that a key cut short.
TEST_F(WaitKeyTest, DropsLineFeedsNulsAndTheSpaceAfterAnInterruption) {
  struct Row {
    const char* what;
    bool interrupted;
    std::string local;   // keys on the local keyboard
    std::string caller;  // bytes from the caller
    uint8_t key;
    bool stillInterrupted;
  };
  const Row rows[] = {
      {"space from the caller swallowed", true, "", " x", 'x', false},
      {"space from the keyboard swallowed", true, " ", "x", 'x', false},
      {"other byte from the caller clears", true, "", "y", 'y', false},
      {"other local key leaves the flag", true, "y", "", 'y', true},
      {"space kept without interruption", false, "", " ", ' ', false},
      {"local space kept without interruption", false, " ", "", ' ', false},
      {"line feed and NUL from the caller", false, "", std::string("\n\0z", 3), 'z', false},
      {"line feed from the keyboard", false, "\n", "z", 'z', false},
      {"local keys before the caller's", false, "k", "c", 'k', false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Restart();
    OpenLine();
    OutputInterrupted = row.interrupted;
    line::PushKeys(row.local);
    CallerSends(row.caller);
    EXPECT_EQ(WaitKey(), row.key);
    EXPECT_EQ(OutputInterrupted, row.stillInterrupted);
    EXPECT_EQ(platform::MonotonicMs(), 0u) << "nothing was waited for";
  }
}

TEST_F(WaitKeyTest, AltF2EndsTheDoorAtOnceWithoutTheHangUpSequence) {
  OpenLine();
  CallerSends("1");
  line::PushKey(0, 0x69);  // Alt-F2
  EXPECT_EQ(EndCode([] { WaitKey(); }), 0);
  EXPECT_EQ(platform::EndingNoted(), "Alt-F2 at the local keyboard");
  EXPECT_EQ(platform::MonotonicMs(), 0u);
  EXPECT_EQ(Sent(), "");
  EXPECT_EQ(Screen(), "");
  EXPECT_FALSE(line::LineDtr(1)) << "the serial driver's exit step drops DTR";
}

// Time already used up: the message goes out whole, even on a slow line,
// and the call is hung up.
TEST_F(WaitKeyTest, UsedUpTimeLogsOffInTheFirstPass) {
  DoorInfo.maxBaud = 2400;
  line::LineSetTransmitPaced(1, true);
  OpenLine();
  LeaveSeconds(0);
  CallerSends("1");
  EXPECT_EQ(EndCode([] { WaitKey(); }), 0);
  EXPECT_EQ(platform::EndingNoted(), "time used up");
  EXPECT_EQ(Sent(), S(kOutOfTime) + S(kHangUpCommands));
  EXPECT_EQ(Screen(), kOutOfTime);
  EXPECT_EQ(line::LineHangUps(1), 1);
  // The 6 s of the hang-up sequence and about 44 characters of 4.2 ms:
  // paced by the line, not by the 16-second limit.
  EXPECT_GE(platform::MonotonicMs(), 6000u + 35 * 4u);
  EXPECT_LT(platform::MonotonicMs(), 6000u + 50 * 5u);
}

TEST_F(WaitKeyTest, TimeRunningOutWhileWaitingLogsOffAtThatSecond) {
  OpenLine();
  LeaveSeconds(42);
  CheckAt({{41990, "", true}, {42010, S(kOutOfTime), true}});
  EXPECT_EQ(EndCode([] { WaitKey(); }), 0);
  EXPECT_EQ(AllSent(), S(kOutOfTime) + S(kHangUpCommands));
}

}  // namespace
