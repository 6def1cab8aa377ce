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
// (at most 1000) passes; then runs the ready callbacks and ServicePoint. A
// signal that arrives meanwhile ends the sleep. Under the test platform it
// moves the test clock instead of sleeping: up to the earliest of `ms` (at
// most 1000), a wake-up time and the next AtMs action, running the actions
// it reaches; a source that is already ready keeps the clock where it is.
void IdleWait(uint32_t ms);

// IdleWait with the sleep bounded in microseconds (at most a second). Under
// the test platform, whose clock counts milliseconds, it is IdleWait of the
// whole milliseconds in `us`.
void IdleWaitUs(uint32_t us);

// Runs the service hook and, with interrupts allowed, acts on pending
// signals. Every platform call runs it. A call made while the hook runs
// does not run the hook again; signals are not acted on while a signal
// action runs or while the program ends.
void ServicePoint();

// What a backend registers with the idle wait: a host descriptor to poll
// (events as for poll(2)) and what to run when it is ready. `ready` runs
// for any result poll reports (input, hang-up, error, a closed descriptor).
// A source that stays ready makes every idle wait return at once: a backend
// that does not want its input now sets `events` to 0 (or `fd` to -1) until
// it does. Callbacks may add, update and remove sources.
struct WaitSource {
  int fd = -1;
  short events = 0;
  void (*ready)(void* context) = nullptr;
  void* context = nullptr;
};
// Gives an id (1 and up, never used twice in a process, not even across a
// test reset), so a stale id never reaches another backend's source.
int AddWaitSource(const WaitSource& source);
// Both ignore an id that is not registered.
void UpdateWaitSource(int id, const WaitSource& source);
void RemoveWaitSource(int id);

// Asks the idle wait to wake by this monotonic time (a paced transmitter,
// a lone ESC); the earliest request wins and each is used once: a wait
// that ends at or after a request's time drops it. A time already passed
// makes the next wait return at once.
void WakeBy(uint64_t monotonicMs);

// The service that runs at every platform call (the simulated PC). Runs
// with no other service active; a second call replaces the first.
using ServiceHook = void (*)();
void SetServiceHook(ServiceHook hook);

// What a signal asks of the program, acted on at the next platform call
// with interrupts allowed. SIGHUP is a hang-up; SIGTERM, SIGINT and SIGQUIT
// a stop. Without a handler both end the program with code 0. A signal is
// acted on once per arrival (several before the next platform call count
// as one); a hang-up is acted on before a stop. nullptr removes the action.
using SignalAction = void (*)();
void SetHangUpAction(SignalAction action);
void SetStopAction(SignalAction action);

// The number of the stop signal that arrived last (SIGINT 2, SIGQUIT 3,
// SIGTERM 15), for telling how the program was stopped; 0 before any.
int LastStopSignal();

// Holds the stop signals (SIGTERM, SIGINT, SIGHUP and SIGQUIT) off across
// a change that must not be cut in two: while held they are noted and not
// acted on, and no wait is cut short for them. Holds nest; the last
// release acts at once on what arrived meanwhile, as a service point
// would (so with interrupts allowed, and not while the program ends). A
// hold is for a bounded piece of work: nothing that waits for the caller
// runs under it.
void HoldStopSignals();
void ReleaseStopSignals();
bool StopSignalsHeld();

}  // namespace platform
