// Runs a piece of a test in a forked child, for what changes the whole
// process (signal handlers, the real ending) or must end it. The child
// writes what it wants the parent to see to `out`; the parent gets those
// bytes and how the child ended.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <string_view>

#include "platform/testing.h"

namespace platform::forked {

struct ChildEnd {
  std::string output;  // what the child wrote to `out`
  bool exited = false;
  int exitCode = -1;
  int signal = 0;  // the signal that killed it, or 0
};

inline void Write(int out, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(out, bytes.data(), bytes.size());
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

// `body` runs in the child. If it returns, the child exits with 0; an
// ending of the test platform writes "[ended N]" and exits with N.
template <typename Body>
ChildEnd RunInChild(Body body) {
  int channel[2];
  if (pipe(channel) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    try {
      body(channel[1]);
    } catch (const platform::testing::ProgramEnded& ended) {
      Write(channel[1], "[ended " + std::to_string(ended.code) + "]");
      _exit(ended.code & 0xFF);
    } catch (...) {
      _exit(250);
    }
    _exit(0);
  }
  close(channel[1]);
  ChildEnd end;
  char buffer[256];
  for (ssize_t n; (n = read(channel[0], buffer, sizeof buffer)) != 0;) {
    if (n < 0) break;
    end.output.append(buffer, static_cast<size_t>(n));
  }
  close(channel[0]);
  int status = 0;
  waitpid(child, &status, 0);
  end.exited = WIFEXITED(status);
  end.exitCode = end.exited ? WEXITSTATUS(status) : -1;
  end.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  return end;
}

}  // namespace platform::forked
