// Local mode (port 0): every operation uses the local screen and keyboard
// only, the port is never touched, and the time limits still end the door.
#include <gtest/gtest.h>

#include <string>

#include "caller/caller_test_fixture.h"

namespace {

class LocalMode : public CallerTest {
 protected:
  void SetUp() override {
    CallerTest::SetUp();
    GoLocal();
    OpenCallerPort();
    line::LineSend(1, "c");  // a caller's byte that must never be read
    // Reads away whatever the set-up has shown, so that each test compares only its own output.
    Screen();
  }

  // Runs after each test here, so a port opened or a byte sent fails the test that did it.
  void TearDown() override {
    EXPECT_FALSE(PortTable[1].IsOpen);
    EXPECT_EQ(Sent(), "");
    CallerTest::TearDown();
  }
};

TEST_F(LocalMode, OutputGoesToTheScreenOnly) {
  SendText("Hello\r\n");
  // One bell comes from this call and one from Beep, hence two in the expected text.
  SendPortOnly("\a");
  Beep();
  EchoKey(13);
  EchoKey(8);
  EXPECT_EQ(Screen(), "Hello\r\n\a\a\n\r\b \b");
}

TEST_F(LocalMode, MenuLinesStopOnALocalKey) {
  SendInterruptible("1) Deposit\r\n");
  EXPECT_FALSE(OutputInterrupted);
  line::PushKeys("2");
  // The waiting key stops this line before its first character, leaving only the colour reset, and
  // is itself left for WaitKey.
  SendInterruptible("2) Withdraw\r\n");
  EXPECT_TRUE(OutputInterrupted);
  EXPECT_EQ(Screen(), "1) Deposit\r\n\x1b[0m");
  EXPECT_EQ(WaitKey(), '2');
}

TEST_F(LocalMode, WaitKeyReadsTheKeyboardAndStillWatchesTheTime) {
  StatusLabel = " JOHN DOE ";
  // WaitKey drops the line feed but counts it as input, so it goes round again without sleeping
  // and returns the 5.
  line::PushKeys("\n5");
  EXPECT_EQ(WaitKey(), '5');
  EXPECT_EQ(platform::ReadCell(2, 1).character, ' ') << "no status block";

  At(200000, [] { line::PushKeys("x"); });  // too late
  EXPECT_EQ(EndCode([] { WaitKey(); }), 0);
  // The logoff needs more than 180 seconds, so it comes at 181; the three one-second bell pauses
  // fall within that time.
  EXPECT_EQ(platform::MonotonicMs(), 181000u) << "HangUp ends at once";
  EXPECT_EQ(Screen(),
            "\a\a\a\r\nYou have another minute to execute a\r\ncommand or you will be logged off!\r\n"
            "\r\n\r\nYou are being logged off! \r\nYou have not pressed a key for 3 minutes!\r\n\r\n");

  Restart();
  GoLocal();
  LeaveSeconds(0);
  // With no minutes left the first pass ends the call, ahead of the inactivity tests.
  EXPECT_EQ(EndCode([] { WaitKey(); }), 0);
  EXPECT_EQ(Screen(), "\r\n\r\nYOU HAVE RUN OUT OF LOGON TIME!\r\n");
}

TEST_F(LocalMode, InputLineEditsFromTheKeyboard) {
  line::PushKeys("1\b7\r");
  std::string answer;
  InputLine(answer, 10, "0");
  EXPECT_EQ(answer, "7");
  EXPECT_EQ(Screen(), "1\b \b7\n\r");
}

TEST_F(LocalMode, HangUpEndsAtOnce) {
  EXPECT_EQ(EndCode([] { HangUp(); }), 0);
  EXPECT_EQ(platform::MonotonicMs(), 0u);
  CloseCallerPort();
}

}  // namespace
