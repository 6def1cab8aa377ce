// Delivery of interrupts at platform calls: the interrupt flag, the 8259's
// mask and priorities, level-sensitive re-delivery, nesting, and the fault
// injection that tests of the driver use.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/pc.h"
#include "support/uart_driver.h"
#include "platform/testing.h"
#include "platform/testing_line.h"
#include "platform/wait.h"

namespace platform::pc {
namespace {

using namespace line_test;
using platform::testing::AnyIrqInService;
using platform::testing::AttachScriptedLine;
using platform::testing::DeliverInterruptsOnlyAtCall;
using platform::testing::InterruptsDeliveredWhileHeld;

std::vector<std::string> Events;
std::vector<bool> FlagInHandler;

// Serves every pending source of the UART at `base` and ends the
// interrupt, as a driver's service routine does.
void ServeUart(uint16_t base) {
  for (uint8_t iir = PortIn(base + kIir); !(iir & 0x01); iir = PortIn(base + kIir)) {
    if (iir == 0x06) PortIn(base + kLsr);
    if (iir == 0x04) PortIn(base);
    if (iir == 0x00) PortIn(base + kMsr);
    // 0x02: reading IIR has cleared it
  }
}

void Com1Handler() {
  Events.push_back("4 in");
  FlagInHandler.push_back(InterruptsAllowed());
  ServeUart(kCom1);
  HoldInterrupts();
  EndOfInterrupt();
  Events.push_back("4 out");
}

void Com2Handler() {
  Events.push_back("3 in");
  ServeUart(kCom2);
  HoldInterrupts();
  EndOfInterrupt();
  Events.push_back("3 out");
}

// Allows interrupts first, as the driver's service routine does, and
// makes the other IRQ's UART pending while it runs.
void Com1HandlerThatWakesCom2() {
  Events.push_back("4 in");
  RestoreInterrupts(true);
  PortOut(kCom2 + kIer, 0x02);
  ServeUart(kCom1);
  HoldInterrupts();
  EndOfInterrupt();
  Events.push_back("4 out");
}

void Com2HandlerThatWakesCom1() {
  Events.push_back("3 in");
  RestoreInterrupts(true);
  PortOut(kCom1 + kIer, 0x02);
  ServeUart(kCom2);
  HoldInterrupts();
  EndOfInterrupt();
  Events.push_back("3 out");
}

// Serves one source of one port per interrupt: the first of COM1 and COM3
// that has one. A PC's edge-triggered line would stall the other port.
void OneSourcePerInterrupt() {
  Events.push_back("in");
  for (uint16_t base : {kCom1, kCom3}) {
    if (!(PortIn(base + kIir) & 0x01)) {
      Events.push_back(base == kCom1 ? "COM1" : "COM3");
      break;
    }
  }
  HoldInterrupts();
  EndOfInterrupt();
}

void HandlerWithoutEnd() {
  Events.push_back("in");
  ServeUart(kCom1);
}

int StuckDeliveries = 0;
void HandlerThatNeverClearsItsSource() {
  ++StuckDeliveries;
  EndOfInterrupt();
}

class Delivery : public ::testing::Test {
 protected:
  void SetUp() override {
    Events.clear();
    FlagInHandler.clear();
    StuckDeliveries = 0;
    AttachScriptedLine(1);
    AttachScriptedLine(2);
    AttachScriptedLine(3);
  }
  void TearDown() override {
    EXPECT_EQ(InterruptsDeliveredWhileHeld(), 0u);
  }

  // COM1 programmed with no source enabled, its vector hooked, IRQ 4 open.
  static void HookCom1(void (*handler)()) {
    SetVector(0x0C, handler);
    ProgramUart(kCom1, 12, 0x00);
    UnmaskIrq(4);
  }
};

using Strings = std::vector<std::string>;

TEST_F(Delivery, AtThePlatformCallThatMakesASourcePending) {
  HookCom1(Com1Handler);
  EXPECT_TRUE(Events.empty());
  PortOut(kCom1 + kIer, 0x02);  // THR is empty: THRE at once
  EXPECT_EQ(Events, (Strings{"4 in", "4 out"}));
  EXPECT_EQ(FlagInHandler, std::vector<bool>{false}) << "handlers run with interrupts held off";
  EXPECT_TRUE(InterruptsAllowed()) << "the iret puts the flag back";
  EXPECT_FALSE(AnyIrqInService());
}

TEST_F(Delivery, NothingWhileInterruptsAreHeldThenAtTheRestore) {
  HookCom1(Com1Handler);
  const bool outer = HoldInterrupts();
  EXPECT_TRUE(outer);
  PortOut(kCom1 + kIer, 0x02);
  for (int i = 0; i < 50; ++i) PortIn(kCom1 + kLsr);
  DelayMs(20);
  IdleWait(5);
  const bool inner = HoldInterrupts();
  EXPECT_FALSE(inner);
  RestoreInterrupts(inner);  // popf of the inner section: still held
  EXPECT_TRUE(Events.empty());
  EXPECT_FALSE(InterruptsAllowed());
  RestoreInterrupts(outer);
  EXPECT_EQ(Events, (Strings{"4 in", "4 out"}));
}

TEST_F(Delivery, MaskedRequestWaitsForTheUnmask) {
  SetVector(0x0C, Com1Handler);
  ProgramUart(kCom1, 12, 0x02);
  PortIn(kCom1 + kLsr);
  EXPECT_TRUE(Events.empty());
  UnmaskIrq(4);
  EXPECT_EQ(Events, (Strings{"4 in", "4 out"}));
}

TEST_F(Delivery, Out2OffKeepsTheUartOffTheLine) {
  HookCom1(Com1Handler);
  PortOut(kCom1 + kMcr, 0x03);
  PortOut(kCom1 + kIer, 0x02);
  EXPECT_TRUE(Events.empty());
  PortOut(kCom1 + kMcr, 0x0B);
  EXPECT_EQ(Events, (Strings{"4 in", "4 out"}));
}

TEST_F(Delivery, HigherPriorityNestsInAHandlerThatAllowsInterrupts) {
  SetVector(0x0B, Com2Handler);
  ProgramUart(kCom2, 12, 0x00);
  UnmaskIrq(3);
  HookCom1(Com1HandlerThatWakesCom2);
  PortOut(kCom1 + kIer, 0x02);
  EXPECT_EQ(Events, (Strings{"4 in", "3 in", "3 out", "4 out"}));
  EXPECT_FALSE(AnyIrqInService());
}

TEST_F(Delivery, LowerPriorityWaitsForTheEndOfInterrupt) {
  SetVector(0x0B, Com2HandlerThatWakesCom1);
  ProgramUart(kCom2, 12, 0x00);
  UnmaskIrq(3);
  HookCom1(Com1Handler);
  PortOut(kCom2 + kIer, 0x02);
  EXPECT_EQ(Events, (Strings{"3 in", "3 out", "4 in", "4 out"}));
}

TEST_F(Delivery, SourceStillPendingAfterTheEndIsDeliveredAgain) {
  SetVector(0x0C, OneSourcePerInterrupt);
  ProgramUart(kCom1, 12, 0x00);
  ProgramUart(kCom3, 12, 0x00);
  UnmaskIrq(4);
  const bool held = HoldInterrupts();
  PortOut(kCom1 + kIer, 0x02);
  PortOut(kCom3 + kIer, 0x02);
  RestoreInterrupts(held);
  EXPECT_EQ(Events, (Strings{"in", "COM1", "in", "COM3"}));
  EXPECT_FALSE(AnyIrqInService());
}

TEST_F(Delivery, EmptyVectorLeavesTheRequestPending) {
  ProgramUart(kCom1, 12, 0x02);
  UnmaskIrq(4);
  PortIn(kCom1 + kLsr);
  EXPECT_FALSE(AnyIrqInService());
  SetVector(0x0C, Com1Handler);
  EXPECT_EQ(Events, (Strings{"4 in", "4 out"}));
}

TEST_F(Delivery, MissingEndOfInterruptBlocksTheIrq) {
  HookCom1(HandlerWithoutEnd);
  PortOut(kCom1 + kIer, 0x02);
  EXPECT_TRUE(AnyIrqInService());
  PortOut(kCom1 + kIer, 0x00);
  PortOut(kCom1 + kIer, 0x02);
  EXPECT_EQ(Events, Strings{"in"});
  EndOfInterrupt();
  EXPECT_EQ(Events, (Strings{"in", "in"}));
  EndOfInterrupt();
}

TEST_F(Delivery, SourceNeverClearedDoesNotHangACall) {
  HookCom1(HandlerThatNeverClearsItsSource);
  PortOut(kCom1 + kIer, 0x02);
  EXPECT_GT(StuckDeliveries, 1);
  const int afterFirstCall = StuckDeliveries;
  PortIn(kCom1 + kLsr);
  EXPECT_GT(StuckDeliveries, afterFirstCall) << "the rest waits for the next call";
  PortOut(kCom1 + kIer, 0x00);
}

// The same calls each time; the pending interrupt must land at call n, or
// at the first call after it that allows interrupts.
TEST_F(Delivery, OnlyAtTheNthCallWhenAsked) {
  struct Row {
    uint32_t n;
    int deliveredAtCall;
  };
  const Row rows[] = {{1, 1}, {2, 2}, {3, 3}, {4, 5}, {5, 5}, {6, 6}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.n);
    platform::testing::Reset();
    SetUp();
    HookCom1(Com1Handler);
    bool held = false;
    void (*const calls[])(bool&) = {
        [](bool&) { PortOut(kCom1 + kIer, 0x02); },  // THRE pending from here on
        [](bool&) { PortIn(kCom1 + kLsr); },
        [](bool& h) { h = HoldInterrupts(); },              // serves before its cli
        [](bool&) { PortIn(kCom1 + kLsr); },
        [](bool& h) { RestoreInterrupts(h); },
        [](bool&) { PortIn(kCom1 + kLsr); },
    };
    DeliverInterruptsOnlyAtCall(row.n);
    int deliveredAt = 0;
    for (int call = 1; call <= 6; ++call) {
      calls[call - 1](held);
      if (deliveredAt == 0 && !Events.empty()) deliveredAt = call;
    }
    EXPECT_EQ(deliveredAt, row.deliveredAtCall);
    EXPECT_EQ(Events.size(), 2u);
  }
}

TEST_F(Delivery, ZeroGoesBackToEveryCall) {
  HookCom1(Com1Handler);
  DeliverInterruptsOnlyAtCall(100);
  PortOut(kCom1 + kIer, 0x02);
  PortIn(kCom1 + kLsr);
  EXPECT_TRUE(Events.empty());
  DeliverInterruptsOnlyAtCall(0);
  PortIn(kCom1 + kLsr);
  EXPECT_EQ(Events.size(), 2u);
}

}  // namespace
}  // namespace platform::pc

namespace platform::pc {
namespace {

// A byte taken into the program's ring by an interrupt after the program
// last looked must not wait out the next idle wait: the wait that follows
// an interrupt returns at once, and the one after it sleeps again.
TEST_F(Delivery, AnInterruptHandledSinceTheLastWaitEndsTheNextWaitAtOnce) {
  HookCom1(Com1Handler);
  IdleWait(10);
  PortOut(kCom1 + kIer, 0x01);  // received data
  platform::testing::LineSend(1, "x");
  (void)GetTime();  // a platform call between the program's look and its wait
  ASSERT_EQ(Events, (Strings{"4 in", "4 out"}));
  const uint64_t before = MonotonicMs();
  IdleWait(1000);
  EXPECT_EQ(MonotonicMs(), before);
  IdleWait(1000);
  EXPECT_EQ(MonotonicMs(), before + 1000);
}

}  // namespace
}  // namespace platform::pc
