// A caller who holds the door's output back (XOFF) while the door looks up
// or changes an account keeps VORTAN.DAT from no other node: the blank
// lines wait with the file closed, and the caller gets them once output
// flows again.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "accounts/account_dir_test_fixture.h"
#include "accounts/account_file.h"
#include "caller/caller_port.h"
#include "platform/clock.h"
#include "platform/testing.h"
#include "platform/testing_line.h"
#include "platform/wait.h"
#include "serial/serial.h"
#include "support/child_process.h"

namespace {

namespace pt = platform::testing;

constexpr char kXoff = 0x13;
constexpr char kXon = 0x11;

// The caller on COM1 behind a scripted line, with the door's port open.
class HeldOutputTest : public AccountDirTest {
 protected:
  void SetUp() override {
    AccountDirTest::SetUp();
    pt::AttachScriptedLine(1);
    InitSerial();
    DoorInfo.comPort = 1;
    DoorInfo.baudRate = 38400;
    DoorInfo.maxBaud = 38400;
    OpenCallerPort();
    ASSERT_TRUE(PortTable[1].IsOpen);
    platform::ServicePoint();
  }

  void TearDown() override {
    if (PortTable[1].IsOpen) ClosePort(1);
    AccountDirTest::TearDown();
  }

  // The caller sends `byte`, and the driver takes it in.
  static void CallerSends(char byte) {
    pt::LineSend(1, std::string(1, byte));
    platform::ServicePoint();
    platform::ServicePoint();
  }
};

// What the other node saw: its lookup's balance, its deposit's result and
// how long the two took on its clock.
std::string OtherNodeLooksUpAndDeposits() {
  const ChildEnd end = RunInChild([](int out) {
    DoorInfo.comPort = 0;  // that node's own caller is a local one
    const uint64_t start = platform::MonotonicMs();
    const int32_t found = LookupAccount("ANN").Balance;
    const uint16_t result = AdjustAccount(5, "ANN");
    WriteAll(out, "found " + std::to_string(found) + ", result " + std::to_string(result) +
                      ", waited " + std::to_string(platform::MonotonicMs() - start) + " ms");
  });
  EXPECT_TRUE(end.exited && end.exitCode == 0) << end.output;
  return end.output;
}

TEST_F(HeldOutputTest, AnotherNodeIsServedWhileTheCallerHoldsTheBlankLines) {
  struct Case {
    const char* what;
    std::function<void()> operation;
    int32_t storedAfter;  // the other node's 5 and this node's change
  } cases[] = {
      {"a lookup", [] { EXPECT_EQ(LookupAccount("ANN").Balance, 30); }, 35},
      {"a deposit", [] { EXPECT_EQ(AdjustAccount(10, "ANN"), 0); }, 45},
      {"a withdrawal", [] { EXPECT_EQ(AdjustAccount(-10, "ANN"), 0); }, 25},
  };
  for (const Case& c : cases) {
    WriteAccounts({FixedTimeAccount("ANN", 30)});
    CallerSends(kXoff);
    std::string other = "never ran";
    pt::AtMs(
        platform::MonotonicMs() + 1000,
        [](void* seen) { *static_cast<std::string*>(seen) = OtherNodeLooksUpAndDeposits(); },
        &other);
    const uint64_t start = platform::MonotonicMs();
    c.operation();
    EXPECT_GE(platform::MonotonicMs() - start, 45000u) << c.what << ": the output was held";
    EXPECT_EQ(other, "found 30, result 0, waited 0 ms") << c.what;
    EXPECT_EQ(ReadAccounts().at(0).Balance, c.storedAfter) << c.what;

    CallerSends(kXon);
    platform::DelayMs(10);
    EXPECT_EQ(pt::LineTake(1), "\r\n\r\n") << c.what;
    pt::TakeConsoleOutput();
  }
}

}  // namespace
