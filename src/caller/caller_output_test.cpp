// SendText, SendPortOnly, SendInterruptible and Beep on the real driver: the
// bytes, the pacing, the 16-second limit, carrier loss, stopping on a key.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "caller/caller_test_fixture.h"

namespace {

constexpr std::string_view kReset = "\x1b[0m";

using CallerOutput = CallerTest;

TEST_F(CallerOutput, TextGoesToTheCallerAndTheLocalScreenAlike) {
  OpenLine();
  const std::string text = "\x1b[1;33mWelcome\x1b[0m to the bank\r\n";
  SendText(text);
  EXPECT_EQ(Sent(), text);
  EXPECT_EQ(Screen(), text);
  SendPortOnly("\a\x01");
  EXPECT_EQ(Sent(), "\a\x01");
  EXPECT_EQ(Screen(), "");
}

TEST_F(CallerOutput, BeepRingsForTheCallerOnly) {
  OpenLine();
  Beep();
  EXPECT_EQ(Sent(), "\a");
  EXPECT_EQ(Screen(), "");
}

// At 1200 bps a character takes 8.3 ms. Each character waits for the ring
// to empty, so at most one waits in the ring and the echo runs at most
// three ahead (one shifting, one in the holding register, one queued).
TEST_F(CallerOutput, SendTextKeepsTheEchoInStepWithTheLine) {
  DoorInfo.maxBaud = 1200;
  line::LineSetTransmitPaced(1, true);
  OpenLine();
  const std::string text = "ABCDEFGHIJKLMNOPQRST";
  std::string echoed;
  std::string sent;
  size_t mostAhead = 0;
  uint16_t mostQueued = 0;
  bool sending = true;
  std::function<void()> tick = [&] {
    echoed += Screen();
    sent += Sent();
    mostAhead = std::max(mostAhead, echoed.size() - sent.size());
    const SerialPort& p = PortTable[1];
    mostQueued = std::max(mostQueued, static_cast<uint16_t>((p.TxHead + p.TxSize - p.TxTail) % p.TxSize));
    if (sending) At(platform::MonotonicMs() + 1, tick);
  };
  At(1, tick);
  SendText(text);
  const uint64_t took = platform::MonotonicMs();
  sending = false;
  platform::DelayMs(100);
  sent += Sent();
  EXPECT_EQ(sent, text);
  EXPECT_EQ(echoed + Screen(), text);
  EXPECT_LE(mostQueued, 1);
  EXPECT_LE(mostAhead, 3u);
  EXPECT_GE(took, (text.size() - 3) * 8);
}

// A transmitter held by CTS: the second character waits until the
// stopwatch shows 16 whole seconds, which is sooner when the wait starts
// late in a second of the monotonic clock; then it is handed over anyway.
// The time of day set back or ahead meanwhile changes nothing.
TEST_F(CallerOutput, SendTextWaitsAtMostSixteenStopwatchSecondsPerCharacter) {
  struct Row {
    uint8_t hundredths;  // of the monotonic second the wait starts in
    uint8_t stepToHour;  // the time of day set to this hour 3 s in
    uint64_t waitMs;
  };
  const Row rows[] = {{0, 12, 16000}, {50, 12, 15500}, {99, 12, 15010}, {0, 11, 16000}, {50, 13, 15500}};
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << int{row.hundredths} << " " << int{row.stepToHour});
    Restart();
    line::LineSetCts(1, false);
    OpenLine();
    line::AdvanceMs(1000 - platform::MonotonicMs() % 1000 + row.hundredths * 10u);
    const uint64_t start = platform::MonotonicMs();
    const uint8_t stepToHour = row.stepToHour;
    At(start + 3000, [stepToHour] { line::SetTime(stepToHour, 0, 3); });
    SendText("AB");
    EXPECT_EQ(platform::MonotonicMs() - start, row.waitMs);
    EXPECT_EQ(Screen(), "AB");
    EXPECT_EQ(Sent(), "");
    line::LineSetCts(1, true);
    platform::DelayMs(10);
    EXPECT_EQ(Sent(), "AB");
  }
}

TEST_F(CallerOutput, LostCarrierEndsEachOperationWithItsMessage) {
  struct Row {
    const char* what;
    std::function<void()> operation;
    const char* screen;
  };
  const Row rows[] = {
      {"SendText", [] { SendText("Hi"); }, "\r\nCarrier not detected anymore\r\nAborting processing\r\n"},
      {"SendPortOnly", [] { SendPortOnly("Hi"); }, "\r\n"},
      {"SendInterruptible", [] { SendInterruptible("Hi"); }, "\r\n"},
      {"StatusLine", [] { StatusLine(); }, "\r\n"},
      {"WaitKey", [] { WaitKey(); }, "\r\n"},
      {"InputLine", [] {
         std::string answer;
         InputLine(answer, 10, "0");
       }, "\r\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Restart();
    OpenLine();
    line::LineSetDcd(1, false);
    EXPECT_EQ(EndCode(row.operation), 0);
    EXPECT_EQ(Screen(), row.screen);
    EXPECT_EQ(Sent(), "");
    EXPECT_FALSE(line::LineDtr(1));  // the serial driver's exit step closed the port
    EXPECT_EQ(line::LineHangUps(1), 1);
  }
}

// The carrier is tested before every character: a caller who hangs up in
// the middle of a text gets no more of it, and the screen shows where it
// stopped.
TEST_F(CallerOutput, CarrierLostInTheMiddleOfATextStopsIt) {
  DoorInfo.maxBaud = 1200;
  line::LineSetTransmitPaced(1, true);
  OpenLine();
  const std::string text = "The quick brown fox jumps over the lazy dog";
  At(100, [] { line::LineSetDcd(1, false); });
  EXPECT_EQ(EndCode([&] { SendText(text); }), 0);
  const std::string sent = Sent();
  const std::string screen = Screen();
  const std::string message = "\r\nCarrier not detected anymore\r\nAborting processing\r\n";
  ASSERT_GT(screen.size(), message.size());
  const std::string echoed = screen.substr(0, screen.size() - message.size());
  EXPECT_EQ(screen.substr(echoed.size()), message);
  EXPECT_LT(echoed.size(), text.size());
  EXPECT_GT(echoed.size(), 5u);
  EXPECT_EQ(text.substr(0, echoed.size()), echoed);
  EXPECT_EQ(echoed.substr(0, sent.size()), sent);
}

TEST_F(CallerOutput, SendTextAndSendPortOnlyClearTheInterruptionEvenWhenEmpty) {
  OpenLine();
  OutputInterrupted = true;
  SendText("");
  EXPECT_FALSE(OutputInterrupted);
  OutputInterrupted = true;
  SendPortOnly("");
  EXPECT_FALSE(OutputInterrupted);
  OutputInterrupted = true;
  SendInterruptible("menu");
  EXPECT_TRUE(OutputInterrupted) << "SendInterruptible leaves it alone";
  EXPECT_EQ(Sent(), "menu");
}

// A key from either side stops the line being sent; the key stays for
// WaitKey, so every later menu line sends only the attribute reset.
TEST_F(CallerOutput, SendInterruptibleStopsOnAKeyFromEitherSide) {
  struct Row {
    const char* what;
    void (*press)();
    uint8_t key;
    bool stillInterrupted;  // after WaitKey took the key
  };
  const Row rows[] = {
      {"caller", [] { line::LineSend(1, "2"); }, '2', false},
      {"local keyboard", [] { line::PushKeys("q"); }, 'q', true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Restart();
    DoorInfo.maxBaud = 1200;
    line::LineSetTransmitPaced(1, true);
    OpenLine();
    At(40, row.press);
    const std::string menuLine = "1) Deposit time into your account\r\n";
    SendInterruptible(menuLine);
    EXPECT_TRUE(OutputInterrupted);
    platform::DelayMs(100);
    const std::string sent = Sent();
    const std::string screen = Screen();
    ASSERT_GE(screen.size(), kReset.size());
    const std::string shown = screen.substr(0, screen.size() - kReset.size());
    EXPECT_EQ(screen.substr(shown.size()), kReset);
    EXPECT_GT(shown.size(), 1u);
    EXPECT_LT(shown.size(), menuLine.size());
    EXPECT_EQ(menuLine.substr(0, shown.size()), shown);
    EXPECT_EQ(sent, shown + std::string(kReset));

    SendInterruptible("2) Withdraw time from your account\r\n");
    SendInterruptible("Q) Quit\r\n");
    platform::DelayMs(100);
    EXPECT_EQ(Sent(), std::string(kReset) + std::string(kReset));
    EXPECT_EQ(Screen(), std::string(kReset) + std::string(kReset));
    EXPECT_TRUE(OutputInterrupted);
    EXPECT_EQ(WaitKey(), row.key);
    EXPECT_EQ(OutputInterrupted, row.stillInterrupted);
  }
}

}  // namespace
