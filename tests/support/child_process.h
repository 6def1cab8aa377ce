// Test support: pieces of a test run in forked children, for what changes
// the whole process (signal handlers, the real ending), must end it, or
// must run as another node would, alongside others. A child writes what
// the parent should see to `out`; the parent gets those bytes and how the
// child ended.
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
