// Test support: pieces of a test run in forked children, for what changes
// the whole process (signal handlers, the real ending, its user), must end
// it, or must run as another node would, alongside others. A child writes
// what the parent should see to `out`; the parent gets those bytes and how
// the child ended.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct ChildEnd {
  std::string output;  // what the child wrote to `out`
  bool exited = false; // it ended by exiting, not by a signal
  int exitCode = -1;   // its exit code, when it exited
  int signal = 0;      // the signal that ended it, or 0
};

// Writes all of `bytes` to descriptor `fd`; stops at the first failure.
void WriteAll(int fd, std::string_view bytes);

// Runs `body` in a forked child, which makes no core file, and waits for
// it to end. If `body` returns, the child exits with 0; an ending of the
// test platform writes "[ended N]" and exits with N; any other exception
// exits with 250. A child that cannot be started is a test failure, and
// its end says it did not exit.
ChildEnd RunInChild(const std::function<void(int out)>& body);

// Runs `body(index, out)` in `count` forked children that all begin it at
// the same moment (each waits at a gate that opens once every one has been
// forked), and waits for all of them. Each ends as under RunInChild.
std::vector<ChildEnd> RunAtOnce(int count, const std::function<void(int index, int out)>& body);

// A child started by StartChild, which runs beside the test until
// FinishChild.
struct RunningChild {
  int pid = -1;     // -1 when it could not be started
  int input = -1;   // what the parent writes here the child reads from `in`
  int output = -1;  // what the child writes to `out` is read from here
};

// Starts `body(in, out)` in a forked child, which ends as under RunInChild,
// and returns at once. A child that cannot be started is a test failure,
// with pid -1.
RunningChild StartChild(const std::function<void(int in, int out)>& body);

// Closes the child's input, reads the rest of what it writes and waits for
// it to end; `child` is then as one never started.
ChildEnd FinishChild(RunningChild& child);

// Reads from descriptor `fd` up to the byte `stop` (included), or to the
// end of what comes; "" when nothing came.
std::string ReadUpTo(int fd, char stop);

// In a child: ends it at once with `code`, running nothing more of its own
// (no destructors, exit steps or flushes), as a process killed there would
// leave things.
[[noreturn]] void EndChildAtOnce(int code);

// In a child: ends it with SIGALRM after `seconds` of real time, for a
// wait that might never end.
void EndChildAfterSeconds(unsigned seconds);

// The host's signals that a test in a child sends to its own process.
enum class HostSignal {
  kHangUp,     // SIGHUP: the line hung up
  kTerminate,  // SIGTERM: the board or the sysop stops the program
};
void SignalThisProcess(HostSignal signal);
