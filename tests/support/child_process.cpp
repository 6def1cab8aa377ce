// Forked children with a pipe back to the parent.
#include "support/child_process.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "platform/testing.h"

namespace {

struct StartedChild {
  pid_t pid = -1;  // -1 when the fork or its pipe failed
  int output = -1;  // the parent's end of the child's `out`
};

// Runs `body` in a new child; the child never returns from here.
StartedChild StartChild(const std::function<void(int out)>& body) {
  int channel[2];
  if (pipe(channel) != 0) {
    ADD_FAILURE() << "no pipe for a child";
    return {};
  }
  const pid_t child = fork();
  if (child < 0) {
    ADD_FAILURE() << "cannot fork a child";
    close(channel[0]);
    close(channel[1]);
    return {};
  }
  if (child == 0) {
    close(channel[0]);
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    try {
      body(channel[1]);
    } catch (const platform::testing::ProgramEnded& ended) {
      WriteAll(channel[1], "[ended " + std::to_string(ended.code) + "]");
      _exit(ended.code & 0xFF);
    } catch (...) {
      _exit(250);
    }
    _exit(0);
  }
  close(channel[1]);
  return {child, channel[0]};
}

// Reads what the child writes until it closes `out`, then waits for it.
ChildEnd FinishChild(const StartedChild& child) {
  ChildEnd end;
  if (child.pid < 0) return end;
  char buffer[256];
  for (;;) {
    const ssize_t n = read(child.output, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    end.output.append(buffer, static_cast<size_t>(n));
  }
  close(child.output);
  int status = 0;
  while (waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
  }
  end.exited = WIFEXITED(status);
  end.exitCode = end.exited ? WEXITSTATUS(status) : -1;
  end.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  return end;
}

}  // namespace

void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

ChildEnd RunInChild(const std::function<void(int out)>& body) {
  return FinishChild(StartChild(body));
}

std::vector<ChildEnd> RunAtOnce(int count, const std::function<void(int index, int out)>& body) {
  int gate[2];
  if (pipe(gate) != 0) {
    ADD_FAILURE() << "no pipe for the gate";
    return std::vector<ChildEnd>(static_cast<size_t>(count));
  }
  std::vector<StartedChild> children;
  for (int index = 0; index < count; ++index) {
    children.push_back(StartChild([&](int out) {
      close(gate[1]);
      char byte;
      while (read(gate[0], &byte, 1) < 0 && errno == EINTR) {
      }
      body(index, out);
    }));
  }
  close(gate[0]);
  close(gate[1]);  // the end of the gate's pipe lets every child go at once
  std::vector<ChildEnd> ends;
  for (const StartedChild& child : children) ends.push_back(FinishChild(child));
  return ends;
}
