/*
 * Checks the idle wait and the service point, mostly on the test clock, which an idle wait moves
 * forward instead of sleeping, so exact times can be asserted. The fixture registers the read end
 * of a pipe as a wait source; bytes written to the other end make it ready, and what the callback
 * records shows whether it ran. Two tests switch to the real platform and check only that data
 * arrives or that a wait is long enough. The last tests count hook calls.
 */
#include "platform/wait.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/clock.h"
#include "support/child_process.h"
#include "platform/testing.h"

namespace platform {
namespace {

// A pipe registered with the idle wait; its callback drains it.
struct WatchedPipe {
  int readEnd = -1;
  int writeEnd = -1;
  int id = 0;
  std::string received;
  int calls = 0;
};

// Poll reports the pipe for as long as it holds bytes, so the callback has to read them or the
// next wait would find it ready again.
void DrainPipe(void* context) {
  auto* watched = static_cast<WatchedPipe*>(context);
  ++watched->calls;
  char buffer[64];
  const ssize_t n = read(watched->readEnd, buffer, sizeof buffer);
  if (n > 0) watched->received.append(buffer, static_cast<size_t>(n));
}

class IdleWaitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    watched.readEnd = ends[0];
    watched.writeEnd = ends[1];
    watched.id = AddWaitSource(WaitSource{watched.readEnd, POLLIN, DrainPipe, &watched});
  }
  void TearDown() override {
    // The source goes before its descriptor is closed, so no later wait polls a closed or reused
    // number. Removing an id that is already gone does nothing.
    RemoveWaitSource(watched.id);
    close(watched.readEnd);
    close(watched.writeEnd);
  }
  void Send(std::string_view bytes) { WriteAll(watched.writeEnd, bytes); }

  WatchedPipe watched;
};

TEST_F(IdleWaitTest, TestClockSleepIsCutToOneSecond) {
  IdleWait(5000);
  EXPECT_EQ(MonotonicMs(), 1000u);
  IdleWait(250);
  EXPECT_EQ(MonotonicMs(), 1250u);
  EXPECT_EQ(watched.calls, 0);
}

TEST_F(IdleWaitTest, ReadySourceKeepsTheTestClockAndRunsItsCallback) {
  Send("hi");
  IdleWait(1000);
  // Sources are polled before the clock moves, and a ready one skips the move.
  EXPECT_EQ(MonotonicMs(), 0u);
  EXPECT_EQ(watched.received, "hi");
}

void SendFromAction(void* context) { WriteAll(static_cast<WatchedPipe*>(context)->writeEnd, "late"); }

TEST_F(IdleWaitTest, WakesAtAnActionThatMakesASourceReady) {
  // The wait stops at the earlier of 1000 and the action's 300, then polls again and finds the
  // bytes just written.
  testing::AtMs(300, SendFromAction, &watched);
  IdleWait(1000);
  EXPECT_EQ(MonotonicMs(), 300u);
  EXPECT_EQ(watched.received, "late");
}

TEST_F(IdleWaitTest, EarliestWakeRequestWinsAndEachIsUsedOnce) {
  WakeBy(700);
  WakeBy(200);
  IdleWait(1000);
  EXPECT_EQ(MonotonicMs(), 200u);
  IdleWait(1000);
  EXPECT_EQ(MonotonicMs(), 700u);
  // Both requests were dropped when reached, so this wait runs its full second from 700.
  IdleWait(1000);
  EXPECT_EQ(MonotonicMs(), 1700u);
}

TEST_F(IdleWaitTest, WakeRequestAlreadyPassedReturnsAtOnce) {
  testing::AdvanceMs(100);
  WakeBy(50);
  // The request at 50 lies behind the clock at 100, so the clock moves by 0 and the request is
  // dropped.
  IdleWait(1000);
  EXPECT_EQ(MonotonicMs(), 100u);
  IdleWait(10);
  EXPECT_EQ(MonotonicMs(), 110u);
}

TEST_F(IdleWaitTest, UpdatedAndRemovedSourcesAreNotPolled) {
  Send("x");
  // With no events asked for, the waiting byte does not make the source ready.
  UpdateWaitSource(watched.id, WaitSource{watched.readEnd, 0, DrainPipe, &watched});
  IdleWait(100);
  EXPECT_EQ(watched.calls, 0);
  EXPECT_EQ(MonotonicMs(), 100u);
  UpdateWaitSource(watched.id, WaitSource{watched.readEnd, POLLIN, DrainPipe, &watched});
  IdleWait(100);
  EXPECT_EQ(watched.received, "x");
  RemoveWaitSource(watched.id);
  Send("y");
  IdleWait(100);
  EXPECT_EQ(watched.received, "x");
}

WatchedPipe* Victim = nullptr;
void RemoveVictim(void*) { RemoveWaitSource(Victim->id); }

TEST_F(IdleWaitTest, CallbackMayRemoveASourceThatIsReadyToo) {
  WatchedPipe other;
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  other.readEnd = ends[0];
  other.writeEnd = ends[1];
  // Registered first, so its callback runs before the victim's.
  RemoveWaitSource(watched.id);
  const int remover = AddWaitSource(WaitSource{other.readEnd, POLLIN, RemoveVictim, nullptr});
  watched.id = AddWaitSource(WaitSource{watched.readEnd, POLLIN, DrainPipe, &watched});
  Victim = &watched;
  WriteAll(other.writeEnd, "a");
  Send("b");
  // Both ids are in the ready list, but each is looked up again just before its callback, so the
  // removed one is skipped.
  IdleWait(100);
  EXPECT_EQ(watched.calls, 0);
  RemoveWaitSource(remover);
  close(other.readEnd);
  close(other.writeEnd);
}

TEST(WaitSources, IdsAreNotUsedAgainAfterAReset) {
  const int first = AddWaitSource(WaitSource{});
  testing::Reset();
  const int second = AddWaitSource(WaitSource{});
  EXPECT_GT(first, 0);
  EXPECT_NE(first, second);
}

TEST_F(IdleWaitTest, HostWaitWakesOnDataFromAnotherProcess) {
  testing::UseRealPlatform();
  const pid_t writer = fork();
  if (writer == 0) {
    usleep(20'000);
    WriteAll(watched.writeEnd, "ring");
    // _exit keeps the child from running the parent's exit handlers or flushing its copied
    // buffers.
    _exit(0);
  }
  // One wait may end without data, so it is repeated, at most 20 times.
  for (int i = 0; i < 20 && watched.received.empty(); ++i) IdleWait(1000);
  waitpid(writer, nullptr, 0);
  EXPECT_EQ(watched.received, "ring");
}

TEST_F(IdleWaitTest, HostWaitDoesNotReturnBeforeItsWakeTime) {
  testing::UseRealPlatform();
  const uint64_t wake = MonotonicMs() + 25;
  WakeBy(wake);
  IdleWait(1000);
  EXPECT_GE(MonotonicMs(), wake);
}

int HookCalls = 0;
int NestedCallsSeen = 0;
void CountingHook() {
  ++HookCalls;
  // A platform call made by the hook itself (an interrupt handler reading
  // the clock) must not run the hook again.
  const int before = HookCalls;
  ServicePoint();
  GetTime();
  if (HookCalls != before) ++NestedCallsSeen;
}

TEST(ServicePoint, RunsTheHookAtEveryPlatformCallButNeverInsideItself) {
  HookCalls = 0;
  NestedCallsSeen = 0;
  SetServiceHook(CountingHook);
  ServicePoint();
  IdleWait(10);
  DelayMs(0);
  GetTime();
  GetDate();
  // One call for each of the five platform calls above; those made inside the hook add none.
  EXPECT_EQ(HookCalls, 5);
  EXPECT_EQ(NestedCallsSeen, 0);
  SetServiceHook(nullptr);
  ServicePoint();
  EXPECT_EQ(HookCalls, 5);
}

void EndingHook() { throw testing::ProgramEnded{3}; }

TEST(ServicePoint, HookThatEndsTheProgramDoesNotBlockTheNextHookCall) {
  SetServiceHook(EndingHook);
  EXPECT_THROW(ServicePoint(), testing::ProgramEnded);
  HookCalls = 0;
  NestedCallsSeen = 0;
  SetServiceHook(CountingHook);
  ServicePoint();
  // The running flag is cleared as the exception unwinds; left set, it would keep this count at 0.
  EXPECT_EQ(HookCalls, 1);
}

}  // namespace
}  // namespace platform
