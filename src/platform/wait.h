// Waiting and the hook at every platform call.
//
// The program waits only here: the idle wait sleeps on every descriptor a
// backend has registered (the keyboard, the lines) until one is ready or a
// deadline comes, never longer than one second. Every platform call passes
// through ServicePoint, which runs the registered service (the simulated PC
// delivers interrupts there) and acts on signals, when interrupts are
// allowed.
#pragma once

#include <cstdint>

namespace platform {

// Sleeps until a registered source is ready, a wake-up time comes, or `ms`
// (at most 1000) passes; then runs ServicePoint. Under the test platform it
// moves the test clock instead of sleeping.
void IdleWait(uint32_t ms);

// Runs the service hooks and, with interrupts allowed, acts on pending
// signals. Every platform call runs it.
void ServicePoint();

// What a backend registers with the idle wait: a host descriptor to poll
// (events as for poll(2)) and what to run when it is ready.
struct WaitSource {
  int fd = -1;
  short events = 0;
  void (*ready)(void* context) = nullptr;
  void* context = nullptr;
};
int AddWaitSource(const WaitSource& source);  // gives an id
void UpdateWaitSource(int id, const WaitSource& source);
void RemoveWaitSource(int id);

// Asks the idle wait to wake by this monotonic time (a paced transmitter,
// a lone ESC); the earliest request wins and each is used once.
void WakeBy(uint64_t monotonicMs);

// The service that runs at every platform call (the simulated PC). Runs
// with no other service active; a second call replaces the first.
using ServiceHook = void (*)();
void SetServiceHook(ServiceHook hook);

// What a signal asks of the program, acted on at the next platform call
// with interrupts allowed. SIGHUP is a hang-up; SIGTERM and SIGINT a stop.
// Without a handler both end the program with code 0.
using SignalAction = void (*)();
void SetHangUpAction(SignalAction action);
void SetStopAction(SignalAction action);

}  // namespace platform
