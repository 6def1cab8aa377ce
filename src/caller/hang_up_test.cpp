// HangUp's sequence on the line, and FlushInput.
#include <gtest/gtest.h>

#include <string>

#include "caller/caller_test_fixture.h"

namespace {

using HangUpTest = CallerTest;

// 3000 ms, three Ctrl-A, 1500 ms, "ATH\r", 1500 ms, then DTR falls.
TEST_F(HangUpTest, SendsTheModemSequenceThenDropsDtr) {
  OpenLine();
  CheckAt({
      {2990, "", true},
      {3010, "\x01\x01\x01", true},
      {4490, "\x01\x01\x01", true},
      {4510, "\x01\x01\x01" "ATH\r", true},
      {5990, "\x01\x01\x01" "ATH\r", true},
  });
  EXPECT_EQ(EndCode([] { HangUp(); }), 0);
  EXPECT_EQ(platform::MonotonicMs(), 6000u);
  EXPECT_EQ(AllSent(), "\x01\x01\x01" "ATH\r");
  EXPECT_FALSE(line::LineDtr(1));
  EXPECT_EQ(line::LineHangUps(1), 1);
  EXPECT_EQ(Screen(), "");
}

// The modem's answers ("OK") and keys typed meanwhile are dropped before
// each step, so they reach nobody.
TEST_F(HangUpTest, InputDuringTheSequenceIsFlushed) {
  OpenLine();
  At(1000, [] {
    line::LineSend(1, "abc");
    line::PushKeys("xy");
  });
  At(3500, [] { line::LineSend(1, "OK\r\n"); });
  At(5990, [] {
    Settle();
    EXPECT_FALSE(PortRxReady(1));
    EXPECT_FALSE(platform::KeyWaiting());
  });
  EXPECT_EQ(EndCode([] { HangUp(); }), 0);
}

TEST_F(HangUpTest, FlushInputDropsKeysAndBytesAndLetsTheCallerSendAgain) {
  OpenLine();
  line::PushKeys("xyz");
  CallerSends(std::string(3990, 'a'));  // past the point where the driver sends XOFF
  EXPECT_FALSE(PortTable[1].RxOpen);
  Sent();
  FlushInput();
  EXPECT_FALSE(platform::KeyWaiting());
  EXPECT_FALSE(PortRxReady(1));
  EXPECT_TRUE(PortTable[1].RxOpen);
  Settle();
  EXPECT_EQ(Sent(), "\x11");  // XON
}

}  // namespace
