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
// named each of the ones before it in turn.
struct StepStart {
  std::vector<std::string> waypoints;
};

struct TracedKill {
  bool killed = false;   // killed by SIGKILL as asked
  bool started = false;  // the step had begun
  int passed = 0;        // calls of the step that change files, let through before the kill
  std::string error;     // why it could not be done, or "" when it was
};

// Lets the stopped door run on into the step and through `pass` of its
// system calls that may change files (writes, cuts, creates, renames,
// removals, mode and owner changes), and kills it with SIGKILL at the
// entry to the next call after them, before the kernel carries it out; a
// kill at any call between two such calls leaves the files as this one
// does. Kills it sooner where `done` gives true (the step is over; asked
// whenever the door is about to wait, and every 64 calls). Reaps the door.
TracedKill KillAtSystemCall(pid_t pid, const StepStart& start, int pass,
                            const std::function<bool()>& done);

}  // namespace faults
