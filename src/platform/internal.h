// What the files of the platform ask of each other. Nothing outside
// src/platform/ includes this header.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/clock.h"

namespace platform::internal {

// True under the test platform (testing::Reset has run).
bool TestMode();

// Start-up and test reset steps of each part of the platform.
void StartConsole();      // console.cpp: choose the console, hook the keyboard
void StartToolConsole();  // console.cpp: a transcript on the standard error, no keys
void ResetConsole();      // blank screen, empty keyboard, no capture backlog
void ResetFiles();        // files: every handle closed, drive C: at the cwd, no faults or triggers
void ResetPc();           // pc: vectors empty, interrupts allowed, no devices
void ResetWait();         // wait: no sources, no wake-ups, no hook, no actions
void ResetDelays();       // clock: no microseconds carried over between delays

// The host's monotonic clock in microseconds, also under the test platform
// (clock.cpp): for what runs in real time whatever the test clock does.
uint64_t HostMonotonicUs();
// The platform's monotonic clock (MonotonicMs) in microseconds: the test
// clock's milliseconds under the test platform.
uint64_t MonotonicUs();

// The simulated PC tells the idle wait of every interrupt it has handled,
// so that a wait that follows one returns at once (wait.cpp).
void NoteInterruptHandled();

// Output gathered for the host (the lines' batches, the console's bytes)
// handed over now: before every idle wait and at every ending.
void FlushOutput();
void FlushPcOutput();       // pc.cpp
void FlushConsoleOutput();  // console.cpp

// Writes all of `bytes` to `fd`, waiting while the descriptor is full;
// gives up on an error (a closed terminal or pipe). host_write.cpp.
void WriteAll(int fd, std::string_view bytes);

// Puts the terminal back as the program found it; safe in a signal handler.
void RestoreTerminal();

// The directory the program started in (drive C: by default).
const std::string& StartDirectory();

// Test clock hooks used by DelayMs and IdleWait under the test platform.
// AdvanceTestClock moves the test clock by `ms`, running every AtMs action
// it reaches (and any already due), in time order, each with the clock at
// its time.
void AdvanceTestClock(uint64_t ms);
uint64_t NextTestEventMs();  // UINT64_MAX when none is due

// The test clock's readings (test_clock.cpp).
DosTime TestClockTime();
DosDate TestClockDate();
uint64_t TestClockMs();

// StartPlatform's steps before the console (environment.cpp): the command
// tail, the time zone, the start directory, the signal handlers.
void StartBeforeConsole(int argc, char** argv);

// The command tail DOS would give for these arguments (environment.cpp).
std::string BuildCommandTail(int argc, char** argv);

// signals.cpp: SIGPIPE and SIGXFSZ ignored, SIGHUP, SIGTERM, SIGINT and
// SIGQUIT noted as pending, crash signals restore the terminal and end the process
// as the signal would. StartPlatform installs them; the test platform does
// not (tests install them in a forked child).
void InstallSignalHandlers();
// Takes a pending signal: true once per arrival (several arrivals before
// the take count as one).
bool TakeHangUpSignal();
bool TakeStopSignal();
bool SignalPending();  // either of them, without taking it
void ClearPendingSignals();

// True while EndProgram runs the exit steps: signals are not acted on then.
bool EndingProgram();

// syslog.cpp: sends the messages kept while the stop signals were held, in
// order (at the last release, and as the program ends).
void SendHeldSyslog();

// Test reset steps of the core (testing::Reset runs them).
void ResetTestClock();    // 12:00:00.00 Monday 2026-01-05, monotonic 0, no actions
void ResetEnvironment();  // no overrides, empty command tail
void ResetHeap();         // the default budget, nothing drawn
void ResetExitSteps();    // no steps, none run
void ResetToolStreams();  // nothing kept of a tool's standard output and error
void ResetSyslog();       // no host log: socket closed, nothing kept

}  // namespace platform::internal
