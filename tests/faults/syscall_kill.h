// A running door killed at a chosen point of a step: the test traces it
// (ptrace) through its system calls, so that a series of doors, each
// killed one call that changes files later than the one before, leaves
// every state of the files that a kill anywhere in the step can leave.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace faults {

// Stops the door (a child of this process) where it is and traces it; it
// stays stopped until KillAtSystemCall lets it go on. False, with the
// reason in `error`, when it cannot be traced.
bool StopForTracing(pid_t pid, std::string& error);

// Where the step begins: at the first system call that names a file whose
// last component is the last of `waypoints` (in any case), once calls have
// named each of the ones before it in turn; with no waypoints, at once.
struct StepStart {
  std::vector<std::string> waypoints;
  std::vector<std::string> unwatched;  // files whose writes do not count (last components)
};

struct TracedKill {
  bool killed = false;   // killed by SIGKILL as asked
  bool started = false;  // the step had begun
  int passed = 0;        // calls of the step that change files, let through before the kill
  std::string error;     // why it could not be done, or "" when it was
};

// Lets the stopped door run on into the step and through `pass` of its
// system calls that may change files (writes to files on a disk, cuts,
// creates, renames, removals, mode and owner changes; not the writes to
// the caller's line or the console), and kills it with SIGKILL at the
// entry to the next call after them, before the kernel carries it out; a
// kill at any call between two such calls leaves the files as this one
// does. Kills it sooner where `done` gives true (the step is over; asked
// whenever the door is about to wait, and every 64 calls). Reaps the door.
TracedKill KillAtSystemCall(pid_t pid, const StepStart& start, int pass,
                            const std::function<bool()>& done);

struct KillInWrite {
  bool killed = false;  // ended by the SIGKILL
  bool reached = false;  // the write was found and let start before the kill
  std::string error;     // why it could not be done, or "" when it was
};

// Lets the stopped door run on to the entry of its first write of at
// least `bytes` bytes to a file on a disk, lets it go on into that call
// untraced, and `delayUs` microseconds later kills it with SIGKILL: with a
// write that takes longer than the delay, the kill lands while the kernel
// copies it, which can leave a part of it written. Reaps the door.
KillInWrite KillDuringLargeWrite(pid_t pid, uint64_t bytes, int delayUs);

struct TracedSignal {
  bool sent = false;     // the signal went to the door at the call's entry
  bool started = false;  // the step had begun
  int passed = 0;        // calls of the step let through before the signal
  std::string error;     // why it could not be done, or "" when it was
};

// Lets the stopped door run on into the step and through `pass` of its
// system calls, whatever they do, and sends `signal` at the entry to the
// next one (the kernel carries the call out and the handler runs after it,
// as for a signal that arrives while the call is under way); then lets the
// door go on untraced, for the caller to reap. Sends none where `done`
// gives true first (asked as KillAtSystemCall asks it).
TracedSignal SignalAtSystemCall(pid_t pid, const StepStart& start, int pass, int signal,
                                const std::function<bool()>& done);

// One system call of the door, as TraceSystemCalls saw it at its entry.
struct TracedCall {
  long number = 0;     // the system call's number (SYS_...)
  std::string file;    // the host path of the descriptor it acts on, for calls that take one first
  std::string leaf;    // the last component of the name it passes, for calls that take one
  std::string to;      // for a rename, the last component of the new name
};

// Lets the stopped door run on through the step and records every system
// call until `done` gives true (asked as KillAtSystemCall asks it); then
// lets the door go on untraced, for the caller to reap. `error` says why
// it could not be done.
std::vector<TracedCall> TraceSystemCalls(pid_t pid, const StepStart& start,
                                         const std::function<bool()>& done, std::string& error);

}  // namespace faults
