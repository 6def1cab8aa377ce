// One program run, its streams read as they come so that neither fills.
#include "program_run.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace e2e {

namespace {

using SteadyClock = std::chrono::steady_clock;

// Runs in the child. The copies that dup2 makes on 0, 1 and 2 outlive execv, while the pipes' own
// descriptors close there through O_CLOEXEC. Exit code 126 means the set-up failed, 127 that execv
// did.
[[noreturn]] void RunChild(const ProgramRun& run, int in, int out, int err) {
  dup2(in, 0);
  dup2(out, 1);
  dup2(err, 2);
  if (run.asNobody && geteuid() == 0) {
    constexpr uid_t kNobody = 65534;
    // The user goes last: once root is given up, the groups can no longer be changed.
    if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(126);
  }
  if (!run.directory.empty() && chdir(run.directory.c_str()) != 0) _exit(126);
  for (const auto& [name, value] : run.environment) {
    if (value == kUnset) {
      unsetenv(name.c_str());
    } else {
      setenv(name.c_str(), value.c_str(), 1);
    }
  }
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(run.program.c_str()));
  for (const std::string& word : run.words) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  execv(run.program.c_str(), argv.data());
  _exit(127);
}

// Returns false once the stream has ended or failed; the -1 left in `fd` makes poll skip it and
// lets RunProgram's loop end.
bool TakeFrom(int& fd, std::string& into) {
  char buffer[4096];
  ssize_t got = read(fd, buffer, sizeof buffer);
  if (got > 0) {
    into.append(buffer, static_cast<std::size_t>(got));
    return true;
  }
  if (got < 0 && (errno == EINTR || errno == EAGAIN)) return true;
  close(fd);
  fd = -1;
  return false;
}

}  // namespace

ProgramResult RunProgram(const ProgramRun& run) {
  ProgramResult result;
  int in[2], out[2], err[2];
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
    return result;
  }
  const pid_t pid = fork();
  if (pid == 0) RunChild(run, in[0], out[1], err[1]);
  // While this process held a write end of its own, the reads would never come to the end of the
  // stream.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  int input = in[1];
  if (!run.input.empty()) {
    ssize_t ignored = write(input, run.input.data(), run.input.size());
    (void)ignored;
  }
  if (!run.holdInput) {
    close(input);
    input = -1;
  }
  int streams[2] = {out[0], err[0]};
  std::string* into[2] = {&result.out, &result.err};
  const SteadyClock::time_point giveUp =
      SteadyClock::now() + std::chrono::milliseconds(run.giveUpAfterMs);
  bool killed = false;
  while (streams[0] >= 0 || streams[1] >= 0) {
    if (SteadyClock::now() > giveUp) {
      kill(pid, SIGKILL);
      killed = true;
      break;
    }
    pollfd wait[2] = {{streams[0], POLLIN, 0}, {streams[1], POLLIN, 0}};
    // The 200 ms bring the loop back to the give-up time even when the program prints nothing.
    if (poll(wait, 2, 200) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      // A hang-up without POLLIN must be read too, since that read finds the end.
      if (streams[i] >= 0 && wait[i].revents != 0) TakeFrom(streams[i], *into[i]);
    }
  }
  for (int fd : streams) {
    if (fd >= 0) close(fd);
  }
  if (input >= 0) close(input);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  // A program killed at the give-up time by SIGKILL (9) gives 137.
  if (WIFSIGNALED(status)) result.exitCode = 128 + WTERMSIG(status);
  result.finished = !killed;
  return result;
}

}  // namespace e2e
