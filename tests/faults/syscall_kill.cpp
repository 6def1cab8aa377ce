// Tracing a door through its system calls with ptrace: PTRACE_SEIZE, then
// a stop at each call's entry and exit (PTRACE_GET_SYSCALL_INFO tells the
// two apart, also for a call that was under way when the door was
// stopped); the names a call passes are read from the door's memory.
#include "syscall_kill.h"

#include <fcntl.h>
#include <signal.h>
#include <strings.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/wait.h>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace faults {
namespace {

constexpr int kSyscallStop = SIGTRAP | 0x80;
constexpr int kAskDoneEvery = 64;

bool WaitStop(pid_t pid, int& status) {
  for (;;) {
    if (waitpid(pid, &status, __WALL) == pid) return true;
    if (errno != EINTR) return false;
  }
}

// The argument that holds a file name, for the calls that take one.
int NameArgument(uint64_t call) {
  switch (call) {
    case SYS_open: case SYS_stat: case SYS_lstat: case SYS_readlink: case SYS_unlink:
    case SYS_rename: case SYS_mkdir: case SYS_rmdir: case SYS_access:
      return 0;
    case SYS_openat: case SYS_newfstatat: case SYS_unlinkat: case SYS_mkdirat:
    case SYS_renameat: case SYS_renameat2: case SYS_readlinkat: case SYS_faccessat:
    case SYS_statx:
      return 1;
    default:
      return -1;
  }
}

bool IsWait(uint64_t call) {
  switch (call) {
    case SYS_poll: case SYS_ppoll: case SYS_select: case SYS_pselect6: case SYS_epoll_wait:
    case SYS_epoll_pwait: case SYS_nanosleep: case SYS_clock_nanosleep: case SYS_pause:
      return true;
    default:
      return false;
  }
}

// Whether a write through the door's descriptor `fd` counts: a file on a
// disk, not a socket, a pipe or a device (the caller's line, the console),
// and none of the files the step leaves unwatched (the local screen's
// transcript), whose writes come at moments that vary from run to run.
bool WatchedFile(pid_t pid, uint64_t fd, const StepStart& start) {
  char link[64];
  std::snprintf(link, sizeof link, "/proc/%d/fd/%llu", static_cast<int>(pid),
                static_cast<unsigned long long>(fd));
  char target[4096];
  const ssize_t length = readlink(link, target, sizeof target - 1);
  if (length <= 0) return true;
  target[length] = '\0';
  if (target[0] != '/' || std::strncmp(target, "/dev/", 5) == 0) return false;
  const char* slash = std::strrchr(target, '/');
  for (const std::string& unwatched : start.unwatched) {
    if (strcasecmp(slash + 1, unwatched.c_str()) == 0) return false;
  }
  return true;
}

// Whether the call may change what a file holds or where it lies; a kill
// at any other call leaves the files as a kill right after the last such
// call does.
bool ChangesFiles(pid_t pid, const __ptrace_syscall_info& info, const StepStart& start) {
  switch (info.entry.nr) {
    case SYS_open:
      return (info.entry.args[1] & (O_CREAT | O_TRUNC)) != 0;
    case SYS_openat:
      return (info.entry.args[2] & (O_CREAT | O_TRUNC)) != 0;
    case SYS_write: case SYS_pwrite64: case SYS_writev: case SYS_pwritev: case SYS_pwritev2:
      return WatchedFile(pid, info.entry.args[0], start);
    case SYS_ftruncate: case SYS_truncate: case SYS_fallocate: case SYS_creat:
    case SYS_rename: case SYS_renameat: case SYS_renameat2: case SYS_unlink: case SYS_unlinkat:
    case SYS_mkdir: case SYS_mkdirat: case SYS_rmdir: case SYS_link: case SYS_linkat:
    case SYS_symlink: case SYS_symlinkat: case SYS_chmod: case SYS_fchmod: case SYS_fchmodat:
    case SYS_chown: case SYS_fchown: case SYS_lchown: case SYS_fchownat:
      return true;
    default:
      return false;
  }
}

// The last component of the name a call passes; "" for none.
std::string NamedLeaf(pid_t pid, const __ptrace_syscall_info& info) {
  const int argument = NameArgument(info.entry.nr);
  if (argument < 0) return {};
  char name[4096] = {};
  iovec local = {name, sizeof name - 1};
  iovec remote = {reinterpret_cast<void*>(info.entry.args[argument]), sizeof name - 1};
  if (process_vm_readv(pid, &local, 1, &remote, 1, 0) <= 0) return {};
  const std::string path(name);
  return path.substr(path.rfind('/') + 1);
}

// Whether the call begins the step: it names the last waypoint after the
// others in turn (`reached` counts those named so far); no waypoints, at once.
bool Reached(pid_t pid, const __ptrace_syscall_info& info, const StepStart& start,
             std::size_t& reached) {
  if (start.waypoints.empty()) return true;
  const std::string leaf = NamedLeaf(pid, info);
  if (leaf.empty() || strcasecmp(leaf.c_str(), start.waypoints[reached].c_str()) != 0) return false;
  return ++reached == start.waypoints.size();
}

// Where a step of the traced door came to.
enum class Came { kEntry, kEnded, kLost, kNotLetGo };

// Lets the door run on to the entry of its next system call, passing on a
// signal it was stopped for (`deliver`, kept for the next call when the
// stop was one). kEntry with `info` read; kEnded once it has ended;
// kLost when it cannot be waited for, kNotLetGo when it cannot be let go
// on (`error` says which).
Came NextEntry(pid_t pid, int& deliver, __ptrace_syscall_info& info, std::string& error) {
  for (;;) {
    if (ptrace(PTRACE_SYSCALL, pid, nullptr, deliver) != 0) {
      error = std::string("cannot let the door go on: ") + std::strerror(errno);
      return Came::kNotLetGo;
    }
    deliver = 0;
    int status = 0;
    if (!WaitStop(pid, status)) {
      error = "lost the door";
      return Came::kLost;
    }
    if (WIFEXITED(status) || WIFSIGNALED(status)) return Came::kEnded;
    const int signal = WSTOPSIG(status);
    if (signal != kSyscallStop) {
      if ((status >> 16) == 0) deliver = signal;  // a signal for the door, not a tracing stop
      continue;
    }
    info = {};
    if (ptrace(PTRACE_GET_SYSCALL_INFO, pid, sizeof info, &info) > 0 &&
        info.op == PTRACE_SYSCALL_INFO_ENTRY) {
      return Came::kEntry;
    }
  }
}

// Lets the traced door run from one system call's entry to the next and,
// from the first call that reaches `start` on, hands each entry to `visit`
// until it returns true; the door is then stopped at that entry. Asks `done`
// at each wait and every kAskDoneEvery calls whether the step is over. True
// when the walk stopped with the door still there (visit, done, or a door
// that cannot be let go); false when it ended, with `error` set.
bool WalkFromStart(pid_t pid, const StepStart& start, const std::function<bool()>& done,
                   const char* endedText, std::string& error,
                   const std::function<bool(const __ptrace_syscall_info&)>& visit) {
  std::size_t reached = 0;  // waypoints named so far
  bool started = false;
  int entries = 0;
  int deliver = 0;  // a signal the door was stopped for, passed on
  for (;;) {
    __ptrace_syscall_info info;
    const Came came = NextEntry(pid, deliver, info, error);
    if (came == Came::kNotLetGo) return true;
    if (came == Came::kEnded) error = endedText;
    if (came != Came::kEntry) return false;
    ++entries;
    if ((IsWait(info.entry.nr) || entries % kAskDoneEvery == 0) && done()) return true;
    if (!started && !Reached(pid, info, start, reached)) continue;
    started = true;
    if (visit(info)) return true;
  }
}

// Kills the door with SIGKILL and reaps it: true when that is what ended it.
bool KillAndReap(pid_t pid) {
  kill(pid, SIGKILL);
  int status = 0;
  while (waitpid(pid, &status, __WALL) == pid) {
    if (WIFSIGNALED(status) || WIFEXITED(status)) {
      return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    }
  }
  return false;
}

}  // namespace

bool StopForTracing(pid_t pid, std::string& error) {
  if (ptrace(PTRACE_SEIZE, pid, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL) != 0 ||
      ptrace(PTRACE_INTERRUPT, pid, nullptr, nullptr) != 0) {
    error = std::string("cannot trace the door: ") + std::strerror(errno);
    return false;
  }
  int status = 0;
  if (!WaitStop(pid, status) || !WIFSTOPPED(status)) {
    error = "the door did not stop for tracing";
    return false;
  }
  return true;
}

TracedKill KillAtSystemCall(pid_t pid, const StepStart& start, int pass,
                            const std::function<bool()>& done) {
  TracedKill result;
  const bool stopped =
      WalkFromStart(pid, start, done, "the door ended before its kill", result.error,
                    [&](const __ptrace_syscall_info& info) {
                      result.started = true;
                      if (result.passed == pass) return true;
                      if (ChangesFiles(pid, info, start)) ++result.passed;
                      return false;
                    });
  if (!stopped) return result;
  result.killed = KillAndReap(pid) && result.error.empty();
  return result;
}

KillInWrite KillDuringLargeWrite(pid_t pid, uint64_t bytes, int delayUs) {
  KillInWrite result;
  const StepStart anywhere;
  int deliver = 0;
  for (;;) {
    __ptrace_syscall_info info;
    const Came came = NextEntry(pid, deliver, info, result.error);
    if (came == Came::kNotLetGo) break;
    if (came == Came::kEnded) result.error = "the door ended before its large write";
    if (came != Came::kEntry) return result;
    const uint64_t call = info.entry.nr;
    if ((call == SYS_write || call == SYS_pwrite64) && info.entry.args[2] >= bytes &&
        WatchedFile(pid, info.entry.args[0], anywhere)) {
      result.reached = ptrace(PTRACE_DETACH, pid, nullptr, nullptr) == 0;
      if (!result.reached) result.error = std::string("cannot let the write go: ") + std::strerror(errno);
      break;
    }
  }
  if (result.reached && delayUs > 0) usleep(static_cast<useconds_t>(delayUs));
  result.killed = KillAndReap(pid);
  return result;
}

TracedSignal SignalAtSystemCall(pid_t pid, const StepStart& start, int pass, int signal,
                                const std::function<bool()>& done) {
  TracedSignal result;
  const bool stopped =
      WalkFromStart(pid, start, done, "the door ended before its signal", result.error,
                    [&](const __ptrace_syscall_info&) {
                      result.started = true;
                      if (result.passed == pass) {
                        result.sent = kill(pid, signal) == 0;
                        return true;
                      }
                      ++result.passed;
                      return false;
                    });
  if (!stopped) return result;
  // The signal waits in the door: untraced, it acts once the call returns.
  ptrace(PTRACE_DETACH, pid, nullptr, nullptr);
  return result;
}

namespace {

std::string DescriptorPath(pid_t pid, uint64_t fd) {
  char link[64];
  std::snprintf(link, sizeof link, "/proc/%d/fd/%llu", static_cast<int>(pid),
                static_cast<unsigned long long>(fd));
  char target[4096];
  const ssize_t length = readlink(link, target, sizeof target - 1);
  return length <= 0 ? std::string() : std::string(target, static_cast<std::size_t>(length));
}

// The last component of the name at argument `argument` of the call.
std::string LeafAt(pid_t pid, const __ptrace_syscall_info& info, int argument) {
  char name[4096] = {};
  iovec local = {name, sizeof name - 1};
  iovec remote = {reinterpret_cast<void*>(info.entry.args[argument]), sizeof name - 1};
  if (process_vm_readv(pid, &local, 1, &remote, 1, 0) <= 0) return {};
  const std::string path(name);
  return path.substr(path.rfind('/') + 1);
}

bool TakesDescriptorFirst(uint64_t call) {
  switch (call) {
    case SYS_write: case SYS_pwrite64: case SYS_writev: case SYS_fsync: case SYS_fdatasync:
    case SYS_ftruncate: case SYS_close: case SYS_fchmod: case SYS_fchown: case SYS_read:
    case SYS_pread64:
      return true;
    default:
      return false;
  }
}

}  // namespace

std::vector<TracedCall> TraceSystemCalls(pid_t pid, const StepStart& start,
                                         const std::function<bool()>& done, std::string& error) {
  std::vector<TracedCall> calls;
  const bool stopped = WalkFromStart(
      pid, start, done, "the door ended while it was traced", error,
      [&](const __ptrace_syscall_info& info) {
        TracedCall call;
        call.number = static_cast<long>(info.entry.nr);
        if (TakesDescriptorFirst(info.entry.nr)) call.file = DescriptorPath(pid, info.entry.args[0]);
        call.leaf = NamedLeaf(pid, info);
        if (info.entry.nr == SYS_renameat || info.entry.nr == SYS_renameat2) {
          call.to = LeafAt(pid, info, 3);
        }
        calls.push_back(call);
        return false;
      });
  if (!stopped) return calls;
  ptrace(PTRACE_DETACH, pid, nullptr, nullptr);
  return calls;
}

}  // namespace faults
