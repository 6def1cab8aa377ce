// Signals: the handlers only note what arrived; the idle wait and the
// service point act on it (wait.cpp). A write to a closed connection or past
// a size limit is an error of that write, not the end of the process. A
// crash puts the terminal back before the process dies of its signal.
#include <signal.h>

#include <cstdint>
#include <cstring>

#include "platform/internal.h"

namespace platform {

namespace {

volatile sig_atomic_t HangUpPending = 0;
volatile sig_atomic_t StopPending = 0;

// Room for the crash handler when the fault was a stack overflow.
alignas(16) unsigned char CrashStack[64 * 1024];

constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
// What each crash signal did before: the default action, or the handler a
// debugging run time (a sanitizer) installed.
struct sigaction PreviousCrashAction[NSIG];
bool Installed = false;

volatile sig_atomic_t StopSignal = 0;  // the stop signal that arrived last

void NoteSignal(int number) {
  if (number == SIGHUP) {
    HangUpPending = 1;
  } else {
    StopSignal = number;
    StopPending = 1;
  }
}

void Crash(int number, siginfo_t* info, void*) {
  internal::RestoreTerminal();
  sigaction(number, &PreviousCrashAction[number], nullptr);
  // A fault comes back when its instruction runs again, now to the earlier
  // action; a signal a process sent (abort, kill) is sent again, and acts
  // when this handler returns.
  if (info == nullptr || info->si_code <= 0) raise(number);
}

void Install(int number, void (*handler)(int), int flags) {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = handler;
  action.sa_flags = flags;
  sigemptyset(&action.sa_mask);
  sigaction(number, &action, nullptr);
}

void InstallCrashHandlers() {
  // A stack of its own for the handler, unless one is set up already.
  stack_t current;
  std::memset(&current, 0, sizeof current);
  bool haveStack = sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) == 0;
  if (!haveStack) {
    stack_t crashStack;
    std::memset(&crashStack, 0, sizeof crashStack);
    crashStack.ss_sp = CrashStack;
    crashStack.ss_size = sizeof CrashStack;
    haveStack = sigaltstack(&crashStack, nullptr) == 0;
  }
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_sigaction = Crash;
  action.sa_flags = SA_SIGINFO | (haveStack ? SA_ONSTACK : 0);
  sigemptyset(&action.sa_mask);
  for (int number : kCrashSignals) sigaction(number, &action, &PreviousCrashAction[number]);
}

}  // namespace

int LastStopSignal() { return StopSignal; }

namespace internal {

void InstallSignalHandlers() {
  Install(SIGPIPE, SIG_IGN, 0);
  Install(SIGXFSZ, SIG_IGN, 0);
  // SA_RESTART keeps file reads and writes whole; poll is never restarted,
  // so an idle wait ends when a signal arrives.
  for (int number : {SIGHUP, SIGTERM, SIGINT, SIGQUIT}) Install(number, NoteSignal, SA_RESTART);
  // Once: a second time would take this handler for the earlier action.
  if (!Installed) InstallCrashHandlers();
  Installed = true;
}

bool TakeHangUpSignal() {
  if (HangUpPending == 0) return false;
  HangUpPending = 0;
  return true;
}

bool TakeStopSignal() {
  if (StopPending == 0) return false;
  StopPending = 0;
  return true;
}

bool SignalPending() { return HangUpPending != 0 || StopPending != 0; }

void ClearPendingSignals() {
  HangUpPending = 0;
  StopPending = 0;
  StopSignal = 0;
}

}  // namespace internal

}  // namespace platform
