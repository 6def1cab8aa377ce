// A caller who stops the door's output (XOFF, or CTS held) does not hold
// the node: the caller's time and three minutes without progress still end
// the call as HangUp does, giving up what cannot be sent.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "caller/caller_test_fixture.h"

namespace {

constexpr char kXoff = 0x13;
constexpr char kXon = 0x11;

using OutputStall = CallerTest;

// The far end moves CTS, and the driver sees it at once.
void LetCtsUp(bool high) {
  line::LineSetCts(1, high);
  platform::ServicePoint();
}

// A menu line waits without a pacing limit; with 30 s left it ends the
// call at 30 s: the hang-up sequence (3000 + 1500 + 1500 ms), then the
// close gives up the held bytes after a second without progress.
TEST_F(OutputStall, HeldMenuLineEndsTheCallWhenTheTimeRunsOut) {
  OpenLine();
  LeaveSeconds(30);
  CallerSends(std::string(1, kXoff));
  EXPECT_EQ(EndCode([] { SendInterruptible("1) Deposit time into your account\r\n"); }), 0);
  EXPECT_EQ(platform::MonotonicMs(), 37000u);
  EXPECT_EQ(Sent(), "");
  EXPECT_EQ(Screen(), "1) Deposit time into your account\r\n") << "the sysop sees the rest";
  EXPECT_FALSE(line::LineDtr(1));
  EXPECT_EQ(line::LineHangUps(1), 1);
}

// SendText hands each held character over after 16 s, but the stall adds
// up across them: 180 s without progress (twelve characters handed over,
// the thirteenth waiting) give the output up; the rest shows locally only
// and the call ends.
TEST_F(OutputStall, ThreeMinutesWithoutProgressEndTheCall) {
  OpenLine();
  CallerSends(std::string(1, kXoff));
  EXPECT_EQ(EndCode([] { SendText("ABCDEFGHIJKLMNOPQRSTUVWXYZ"); }), 0);
  EXPECT_EQ(Screen(), "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  EXPECT_EQ(Sent(), "");
  EXPECT_EQ(platform::MonotonicMs(), 180000u + 7000u);
  EXPECT_EQ(line::LineHangUps(1), 1);
}

// Progress starts the three minutes again: held for 170 s, let go, then
// held again for 96 s, the call goes on.
TEST_F(OutputStall, ProgressRestartsTheThreeMinutes) {
  OpenLine();
  CallerSends(std::string(1, kXoff));
  At(170000, [] { line::LineSend(1, std::string(1, kXon)); });
  SendText("ABCDEFGHIJKL");
  platform::DelayMs(10);
  EXPECT_EQ(Sent(), "ABCDEFGHIJKL");
  CallerSends(std::string(1, kXoff));
  SendText("abcdefg");  // six waits of 16 s
  EXPECT_EQ(Screen(), "ABCDEFGHIJKLabcdefg");
  CallerSends(std::string(1, kXon));
  platform::DelayMs(10);
  EXPECT_EQ(Sent(), "abcdefg");
  EXPECT_TRUE(PortTable[1].IsOpen);
}

// Progress need not empty the ring: CTS let up for a few character times
// after 176 s of stall lets some of the twelve queued bytes out, and the
// next 96 s of stall do not end the call.
TEST_F(OutputStall, PartialProgressAlsoCounts) {
  DoorInfo.maxBaud = 1200;
  line::LineSetTransmitPaced(1, true);
  line::LineSetCts(1, false);
  OpenLine();
  SendText("ABCDEFGHIJKL");
  EXPECT_EQ(platform::MonotonicMs(), 176000u);
  LetCtsUp(true);
  platform::DelayMs(30);
  LetCtsUp(false);
  platform::DelayMs(20);
  const std::string gotThrough = Sent();
  EXPECT_GE(gotThrough.size(), 2u);
  EXPECT_LT(gotThrough.size(), 12u);
  SendText("abcdefg");
  EXPECT_TRUE(PortTable[1].IsOpen);
  LetCtsUp(true);
  platform::DelayMs(200);
  EXPECT_EQ(gotThrough + Sent(), "ABCDEFGHIJKLabcdefg");
}

// The time runs out while WaitKey tells the caller so: the message cannot
// pass the XOFF, so after a second it is given up (the sysop still sees
// it) and the hang-up sequence runs without waiting on the transmitter.
TEST_F(OutputStall, UsedUpTimeBehindXoffGivesUpTheMessage) {
  OpenLine();
  LeaveSeconds(0);
  CallerSends(std::string(1, kXoff));
  EXPECT_EQ(EndCode([] { WaitKey(); }), 0);
  EXPECT_EQ(Screen(), "\r\n\r\nYOU HAVE RUN OUT OF LOGON TIME!\r\n");
  EXPECT_EQ(Sent(), "");
  EXPECT_EQ(platform::MonotonicMs(), 1000u + 7000u);
  EXPECT_FALSE(line::LineDtr(1));
}

// CTS held low for good: HangUp's own sends wait their 16 s each at most
// and the close gives up, so the call still ends and DTR falls.
TEST_F(OutputStall, HangUpEndsEvenWhenCtsNeverRises) {
  OpenLine();
  line::LineSetCts(1, false);
  SendText("A");
  EXPECT_EQ(EndCode([] { HangUp(); }), 0);
  EXPECT_LE(platform::MonotonicMs(), 3000u + 7 * 16000u + 3000u + 1000u);
  EXPECT_FALSE(line::LineDtr(1));
  EXPECT_EQ(line::LineHangUps(1), 1);
  EXPECT_EQ(Sent(), "");
}

}  // namespace
