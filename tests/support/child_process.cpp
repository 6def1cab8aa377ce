// Forked children with a pipe back to the parent, and one to the child
// for those that StartChild starts.
#include "support/child_process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "platform/testing.h"

namespace {

// Runs `body(in, out)` in a new child, with a pipe to its `in` when
// `withInput`; the child never returns from here.
RunningChild Start(const std::function<void(int in, int out)>& body, bool withInput) {
  // Both ends stay -1 without input, and the clean-up below and FinishChild skip a negative
  // descriptor.
  int toChild[2] = {-1, -1};
  int channel[2];
  if (withInput && pipe(toChild) != 0) {
    ADD_FAILURE() << "no pipe for a child";
    return {};
  }
  if (pipe(channel) != 0) {
    ADD_FAILURE() << "no pipe for a child";
    if (withInput) {
      close(toChild[0]);
      close(toChild[1]);
    }
    return {};
  }
  const pid_t child = fork();
  if (child < 0) {
    ADD_FAILURE() << "cannot fork a child";
    for (int fd : {toChild[0], toChild[1], channel[0], channel[1]}) {
      if (fd >= 0) close(fd);
    }
    return {};
  }
  if (child == 0) {
    close(channel[0]);
    if (withInput) close(toChild[1]);
    // A child that dies by a signal leaves no core file behind.
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    try {
      body(toChild[0], channel[1]);
    } catch (const platform::testing::ProgramEnded& ended) {
      // The exit status keeps only the low 8 bits, so the text carries the whole code: 256 exits
      // as 0 but is written as "[ended 256]".
      WriteAll(channel[1], "[ended " + std::to_string(ended.code) + "]");
      _exit(ended.code & 0xFF);
    } catch (...) {
      _exit(250);
    }
    // _exit skips the exit handlers and stdio buffers copied from the parent, so a child doesn't
    // flush the parent's pending output a second time.
    _exit(0);
  }
  // While the parent held this write end, FinishChild's read would never see end of file.
  close(channel[1]);
  if (withInput) close(toChild[0]);
  return {child, toChild[1], channel[0]};
}

RunningChild StartWithoutInput(const std::function<void(int out)>& body) {
  return Start([&](int, int out) { body(out); }, false);
}

}  // namespace

void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    // An interrupted write is retried; any other failure silently drops the rest.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

ChildEnd RunInChild(const std::function<void(int out)>& body) {
  RunningChild child = StartWithoutInput(body);
  return FinishChild(child);
}

std::vector<ChildEnd> RunAtOnce(int count, const std::function<void(int index, int out)>& body) {
  int gate[2];
  if (pipe(gate) != 0) {
    ADD_FAILURE() << "no pipe for the gate";
    return std::vector<ChildEnd>(static_cast<size_t>(count));
  }
  std::vector<RunningChild> children;
  for (int index = 0; index < count; ++index) {
    children.push_back(StartWithoutInput([&](int out) {
      // Nobody writes to the gate. Its read returns 0 only when every write end is closed, so each
      // child must first close the copy it inherited, or it would wait on itself.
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
  // Collected in starting order, so ends[i] belongs to the child given index i, whichever finishes
  // first.
  for (RunningChild& child : children) ends.push_back(FinishChild(child));
  return ends;
}

RunningChild StartChild(const std::function<void(int in, int out)>& body) {
  return Start(body, true);
}

// Reads what the child writes until it closes `out`, then waits for it.
ChildEnd FinishChild(RunningChild& child) {
  ChildEnd end;
  if (child.pid < 0) return end;
  // Closed before reading, so that a child still waiting for input gets end of file instead of
  // both sides waiting on each other.
  if (child.input >= 0) close(child.input);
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
  child = RunningChild{};
  return end;
}

// Reads one byte at a time, so what follows `stop` stays in the pipe for the next reader. The
// result includes `stop`, unless end of file or an error came first.
std::string ReadUpTo(int fd, char stop) {
  std::string text;
  char c = 0;
  for (;;) {
    const ssize_t n = read(fd, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n != 1) break;
    text += c;
    if (c == stop) break;
  }
  return text;
}

void EndChildAtOnce(int code) { _exit(code); }

// Returns at once; SIGALRM, unless handled or ignored, ends the process later, and FinishChild
// then reports it in `signal` with exit code -1.
void EndChildAfterSeconds(unsigned seconds) { alarm(seconds); }

void SignalThisProcess(HostSignal signal) {
  kill(getpid(), signal == HostSignal::kHangUp ? SIGHUP : SIGTERM);
}
