// Signals change the whole process, so each case runs in a forked child.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/clock.h"
#include "support/child_process.h"
#include "platform/internal.h"
#include "platform/pc.h"
#include "platform/program_exit.h"
#include "platform/testing.h"
#include "platform/wait.h"

namespace platform {
namespace {

// Checks how an arrived signal travels from the handler, which only sets a flag, to the service
// point, where the registered action runs or the program ends through its exit steps. Each child
// installs the handlers and brings a signal on itself, writing markers to its output as it goes;
// the parent compares that text and the way the child ended. The order of the markers shows when
// an action ran. The last cases cover failing writes and crash signals, which do not pass through
// the pending flags.
int Out = -1;
// Actions and exit steps are called without arguments, so they find the child's output through
// Out, which a child sets before it registers them.
void NoteStop() { WriteAll(Out, "[stop]"); }
void NoteHangUp() { WriteAll(Out, "[hangup]"); }
void StepOne() { WriteAll(Out, "[step 1]"); }
void StepTwo() { WriteAll(Out, "[step 2]"); }

struct SignalCase {
  int number;
  const char* expected;
};

TEST(Signals, ActionRunsAtTheNextPlatformCallNotInTheHandler) {
  const SignalCase cases[] = {
      {SIGTERM, "before|[stop]|after"},
      {SIGINT, "before|[stop]|after"},
      {SIGQUIT, "before|[stop]|after"},
      {SIGHUP, "before|[hangup]|after"},
  };
  for (const SignalCase& c : cases) {
    const ChildEnd end = RunInChild([&](int out) {
      Out = out;
      internal::InstallSignalHandlers();
      SetStopAction(NoteStop);
      SetHangUpAction(NoteHangUp);
      // An unblocked signal sent to the own process is delivered before kill returns, so the
      // handler has already run when "before|" is written; only the action is still to come.
      kill(getpid(), c.number);
      WriteAll(out, "before|");
      DelayMs(0);
      WriteAll(out, "|after");
      DelayMs(0);  // acted on once
    });
    EXPECT_EQ(end.output, c.expected) << c.number;
    EXPECT_TRUE(end.exited && end.exitCode == 0) << c.number;
  }
}

TEST(Signals, WithoutAnActionTheProgramEndsWithZeroAfterItsExitSteps) {
  for (int number : {SIGTERM, SIGINT, SIGQUIT, SIGHUP}) {
    const ChildEnd end = RunInChild([&](int out) {
      Out = out;
      // Under the test platform EndProgram throws ProgramEnded; here it has to reach std::exit, so
      // that the parent sees a real exit code.
      testing::UseRealPlatform();
      internal::InstallSignalHandlers();
      AddExitStep(StepOne);
      AddExitStep(StepTwo);
      kill(getpid(), number);
      DelayMs(0);
      WriteAll(out, "[went on]");
      // Not zero, so a child that went on cannot pass for one that ended as expected.
      _exit(9);
    });
    EXPECT_EQ(end.output, "[step 2][step 1]") << number;
    EXPECT_TRUE(end.exited) << number;
    EXPECT_EQ(end.exitCode, 0) << number;
  }
}

TEST(Signals, HeldInterruptsPutTheActionOffUntilTheyAreAllowed) {
  const ChildEnd end = RunInChild([](int out) {
    Out = out;
    internal::InstallSignalHandlers();
    SetStopAction(NoteStop);
    const bool previous = HoldInterrupts();
    kill(getpid(), SIGTERM);
    // ActOnSignals returns before it takes the flag while interrupts are held, so this call leaves
    // the signal pending rather than losing it.
    DelayMs(0);
    WriteAll(out, "held|");
    RestoreInterrupts(previous);
    DelayMs(0);
    WriteAll(out, "|allowed");
  });
  EXPECT_EQ(end.output, "held|[stop]|allowed");
}

TEST(Signals, HeldStopSignalsWaitForTheLastReleaseAndAreActedOnThere) {
  const SignalCase cases[] = {
      {SIGTERM, "held|inner released|[stop]|after"},
      {SIGINT, "held|inner released|[stop]|after"},
      {SIGQUIT, "held|inner released|[stop]|after"},
      {SIGHUP, "held|inner released|[hangup]|after"},
  };
  for (const SignalCase& c : cases) {
    const ChildEnd end = RunInChild([&](int out) {
      Out = out;
      internal::InstallSignalHandlers();
      SetStopAction(NoteStop);
      SetHangUpAction(NoteHangUp);
      HoldStopSignals();
      // Holds are counted: two holds make 2, the inner release leaves 1 and the DelayMs after it
      // still does not act; the outer release reaches 0.
      HoldStopSignals();
      kill(getpid(), c.number);
      DelayMs(0);
      // The idle wait ends in the service point as well, so it must respect the hold too.
      IdleWait(10);
      WriteAll(out, StopSignalsHeld() ? "held|" : "not held|");
      ReleaseStopSignals();
      DelayMs(0);
      WriteAll(out, "inner released|");
      ReleaseStopSignals();  // the action runs here, not at the next call
      WriteAll(out, StopSignalsHeld() ? "|still held" : "|after");
      // The count stays at 0. At -1 the next HoldStopSignals would only bring it back to 0, and
      // nothing would be held.
      ReleaseStopSignals();  // one release too many does nothing
    });
    EXPECT_EQ(end.output, c.expected) << c.number;
    EXPECT_TRUE(end.exited && end.exitCode == 0) << c.number;
  }
}

TEST(Signals, AReleaseWithInterruptsHeldLeavesTheStopToWhenTheyAreAllowed) {
  const ChildEnd end = RunInChild([](int out) {
    Out = out;
    internal::InstallSignalHandlers();
    SetStopAction(NoteStop);
    HoldStopSignals();
    kill(getpid(), SIGTERM);
    const bool previous = HoldInterrupts();
    // The count reaches 0 here and ActOnSignals is called, but it finds interrupts held and leaves
    // the flag set for the first service point after RestoreInterrupts.
    ReleaseStopSignals();
    WriteAll(out, "released|");
    RestoreInterrupts(previous);
    DelayMs(0);
    WriteAll(out, "|allowed");
  });
  EXPECT_EQ(end.output, "released|[stop]|allowed");
}

TEST(Signals, HeldStopWithoutAnActionEndsTheProgramAtTheRelease) {
  const ChildEnd end = RunInChild([](int out) {
    Out = out;
    testing::UseRealPlatform();
    internal::InstallSignalHandlers();
    AddExitStep(StepOne);
    HoldStopSignals();
    kill(getpid(), SIGQUIT);
    DelayMs(0);
    WriteAll(out, "[held]");
    // With no action set, the release itself calls EndProgram(0), so neither line below is
    // reached.
    ReleaseStopSignals();
    WriteAll(out, "[went on]");
    _exit(9);
  });
  EXPECT_EQ(end.output, "[held][step 1]");
  EXPECT_TRUE(end.exited);
  EXPECT_EQ(end.exitCode, 0);
}

// Installed last, so it runs first, while EndProgram(5) is under way and ActOnSignals therefore
// does nothing. Were the stop acted on, a nested EndProgram(0) would run step one and exit with 0
// before "[step stopped]" was written.
void StepThatGetsStopped() {
  kill(getpid(), SIGTERM);
  DelayMs(0);  // a platform call while the program ends
  WriteAll(Out, "[step stopped]");
}

TEST(Signals, NotActedOnWhileTheProgramEnds) {
  const ChildEnd end = RunInChild([](int out) {
    Out = out;
    testing::UseRealPlatform();
    internal::InstallSignalHandlers();
    AddExitStep(StepOne);
    AddExitStep(StepThatGetsStopped);
    EndProgram(5);
  });
  EXPECT_EQ(end.output, "[step stopped][step 1]");
  EXPECT_EQ(end.exitCode, 5);
}

TEST(Signals, BrokenPipeAndFileSizeLimitAreErrorsOfTheWrite) {
  const ChildEnd pipeEnd = RunInChild([](int out) {
    internal::InstallSignalHandlers();
    int ends[2];
    if (pipe(ends) != 0) return;
    close(ends[0]);
    // With no reader left this write raises SIGPIPE, whose default action would kill the child;
    // ignored, it leaves the write to fail with EPIPE.
    const ssize_t n = write(ends[1], "x", 1);
    WriteAll(out, n < 0 && errno == EPIPE ? "EPIPE" : "other");
  });
  EXPECT_EQ(pipeEnd.output, "EPIPE");
  EXPECT_TRUE(pipeEnd.exited);

  const ChildEnd sizeEnd = RunInChild([](int out) {
    internal::InstallSignalHandlers();
    FILE* file = tmpfile();
    if (file == nullptr) return;
    const int fd = fileno(file);
    // The first 16 bytes fill the file exactly to the limit, so the second write has no room for
    // even one byte and fails with EFBIG. A write that crossed the limit would come back short
    // instead. The limit holds for the whole process, here just the child.
    const rlimit small{16, 16};
    setrlimit(RLIMIT_FSIZE, &small);
    const std::string bytes(32, 'x');
    if (write(fd, bytes.data(), 16) != 16) return;
    const ssize_t n = write(fd, bytes.data(), 16);
    WriteAll(out, n < 0 && errno == EFBIG ? "EFBIG" : "other");
  });
  EXPECT_EQ(sizeEnd.output, "EFBIG");
  EXPECT_TRUE(sizeEnd.exited);
}

TEST(Signals, FaultEndsTheProcessByItsSignalAfterTheHandler) {
  const ChildEnd end = RunInChild([](int out) {
    // Must come before the install, which saves the action it finds as the one Crash puts back.
    signal(SIGSEGV, SIG_DFL);  // what a sanitizer may have put there
    internal::InstallSignalHandlers();
    // A page without access makes the store below fault. Crash restores the default action and
    // returns, the store runs again, and this time the fault kills the child.
    void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (page == MAP_FAILED) return;
    *static_cast<volatile int*>(page) = 1;
    WriteAll(out, "survived");
  });
  EXPECT_EQ(end.signal, SIGSEGV);
  EXPECT_EQ(end.output, "");
}

TEST(Signals, CrashEndsTheProcessByThatSignal) {
  for (int number : {SIGILL, SIGABRT, SIGFPE}) {
    const ChildEnd end = RunInChild([&](int out) {
      signal(number, SIG_DFL);  // what a sanitizer may have put there
      internal::InstallSignalHandlers();
      // A raised signal has no faulting instruction to run again and carries an si_code that is
      // not positive, so Crash has to raise it a second time.
      raise(number);
      WriteAll(out, "survived");
    });
    EXPECT_EQ(end.signal, number);
    EXPECT_EQ(end.output, "");
  }
}

}  // namespace
}  // namespace platform
