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

void NoteSignal(int number) {
  if (number == SIGHUP) {
    HangUpPending = 1;
  } else {
    StopPending = 1;
  }
}

void Crash(int number) {
  internal::RestoreTerminal();
  // SA_RESETHAND put the default action back and SA_NODEFER lets it act now.
  raise(number);
}

void Install(int number, void (*handler)(int), int flags) {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = handler;
  action.sa_flags = flags;
  sigemptyset(&action.sa_mask);
  sigaction(number, &action, nullptr);
}

}  // namespace

namespace internal {

void InstallSignalHandlers() {
  Install(SIGPIPE, SIG_IGN, 0);
  Install(SIGXFSZ, SIG_IGN, 0);
  // SA_RESTART keeps file reads and writes whole; poll is never restarted,
  // so an idle wait ends when a signal arrives.
  for (int number : {SIGHUP, SIGTERM, SIGINT}) Install(number, NoteSignal, SA_RESTART);

  stack_t crashStack;
  std::memset(&crashStack, 0, sizeof crashStack);
  crashStack.ss_sp = CrashStack;
  crashStack.ss_size = sizeof CrashStack;
  const bool haveStack = sigaltstack(&crashStack, nullptr) == 0;
  const int crashFlags = SA_RESETHAND | SA_NODEFER | (haveStack ? SA_ONSTACK : 0);
  for (int number : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) Install(number, Crash, crashFlags);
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
}

}  // namespace internal

}  // namespace platform
