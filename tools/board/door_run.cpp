// Running the door for one caller, as the board does.
#include "board/door_run.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "board/board_layout.h"
#include "board/signal_pipe.h"
#include "boardfiles/door_file.h"
#include "boardfiles/host_files.h"

namespace board {

namespace {

// The first number after the standard three, so RunDoorChild can close all descriptors above it as
// one range.
constexpr int kDoorLineFd = 3;
constexpr int kRemoteSpeed = 38400;

// Local time of day in seconds: 01:00:05 gives 3605.
int SecondsSinceMidnightNow() {
  std::time_t now = std::time(nullptr);
  std::tm local {};
  localtime_r(&now, &local);
  return local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
}

std::string Count(int64_t count, const char* unit) {
  return std::to_string(count) + " " + unit + (count == 1 ? "" : "s");
}

// "10 minutes", "1 minute 1 second", "59 seconds".
std::string Minutes(int64_t seconds) {
  // Whole minutes are tested first, so 0 would read "0 minutes"; GrantText only passes values
  // above zero.
  if (seconds % 60 == 0) return Count(seconds / 60, "minute");
  if (seconds < 60) return Count(seconds, "second");
  return Count(seconds / 60, "minute") + " " + Count(seconds % 60, "second");
}

// Puts `fd` at `target` in a child about to exec, without close-on-exec.
void PlaceDescriptor(int fd, int target) {
  // dup2 onto the same number does nothing and would leave close-on-exec set, so the flag is
  // cleared by hand. A real dup2 copy starts without it.
  if (fd == target) {
    fcntl(fd, F_SETFD, 0);
  } else {
    dup2(fd, target);
  }
}

// Runs in the forked child and either becomes the door or ends with 127. _exit is used so that the
// exit handlers inherited from the board do not run a second time here.
[[noreturn]] void RunDoorChild(const DoorStart& start, const std::string& drive,
                               const std::string& doorDir) {
  // An ignored signal stays ignored across exec. RunLocalCall ignores SIGINT and SIGQUIT before it
  // starts the door, so without this reset Ctrl-C would not reach a local door.
  for (int number : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE, SIGCHLD}) signal(number, SIG_DFL);
  // The signal mask survives exec too, so a signal blocked in the board would stay blocked in the
  // door.
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  // The line first: it may sit on 0, 1 or 2, which the console takes next.
  int line = start.lineFd;
  // The copy lands on 10 or above, clear of 0 to 3. A line on 1 moves to 10, the console takes 1,
  // and 10 is then placed on 3.
  if (line >= 0 && line <= 2) line = fcntl(line, F_DUPFD_CLOEXEC, 10);
  if (start.consoleIn >= 0) PlaceDescriptor(start.consoleIn, 0);
  if (start.consoleOut >= 0) {
    PlaceDescriptor(start.consoleOut, 1);
    PlaceDescriptor(start.consoleOut, 2);
  }
  // Placed after the console, because a console descriptor may itself be number 3 and must be
  // copied before it is overwritten.
  if (line >= 0) PlaceDescriptor(line, kDoorLineFd);
  // Nothing else of the board's reaches the door: another caller's line
  // left open here would keep that caller's carrier up.
  close_range(line >= 0 ? kDoorLineFd + 1 : kDoorLineFd, ~0U, 0);
  // The console is already in place, so a failure message goes where the door's own errors would
  // go.
  if (chdir(doorDir.c_str()) != 0) {
    std::fprintf(stderr, "vortan-board: cannot enter %s: %s\n", doorDir.c_str(),
                 std::strerror(errno));
    _exit(127);
  }
  setenv("VORTAN_DRIVE_C", drive.c_str(), 1);
  if (line >= 0) {
    // Gives "fd:3", or "fd:3,telnet" when the line speaks telnet.
    std::string com = "fd:" + std::to_string(kDoorLineFd) + (start.telnet ? ",telnet" : "");
    setenv("VORTAN_COM1", com.c_str(), 1);
  } else {
    // A setting inherited from the board's environment must not give a local door a line.
    unsetenv("VORTAN_COM1");
  }
  if (!start.console.empty()) setenv("VORTAN_CONSOLE", start.console.c_str(), 1);
  // These come last and so override the settings above. The split is at the first equals sign:
  // "A=b=c" sets A to "b=c", and an entry without one is skipped.
  for (const std::string& setting : start.environment) {
    std::size_t equals = setting.find('=');
    if (equals == std::string::npos) continue;
    setenv(setting.substr(0, equals).c_str(), setting.substr(equals + 1).c_str(), 1);
  }
  // The pointers borrow the strings in `start`, which must stay unchanged until execv; the closing
  // null marks the end of the list.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(start.program.c_str()));
  for (const std::string& argument : start.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  execv(start.program.c_str(), argv.data());
  // Reached only when execv has failed, since on success it does not return.
  std::fprintf(stderr, "vortan-board: cannot start %s: %s\n", start.program.c_str(),
               std::strerror(errno));
  _exit(127);
}

}  // namespace

std::vector<std::string> BoardDoorArguments(int node, const std::string& extraSwitches) {
  std::vector<std::string> arguments = {"/DAT=" + DosDoorFile(node),
                                        "/cmdline=" + DosDoorCommandFile()};
  // The extra switches go in as one argument, even when they contain spaces.
  if (!extraSwitches.empty()) arguments.push_back(extraSwitches);
  return arguments;
}

bool WriteCallerDoorFile(const std::string& root, int node, const Caller& caller, bool remote) {
  boardfiles::CallerValues values;
  values.userName = caller.name;
  values.textLine3 = caller.name;
  values.textLine4 = caller.name;
  values.securityLevel = caller.level;
  values.timeLeft = caller.minutes;
  values.minutesThisCall = caller.minutes;
  values.hostPath = DosNodeDirectory(node);
  // The caller logged on before the door starts: a second before now, so
  // that the door shows the minutes given, not one more.
  values.logonSeconds = (SecondsSinceMidnightNow() + 86399) % 86400;
  // The file is written anew for each call with no extra time, so a door that leaves it alone
  // cannot pass on an earlier call's grant.
  values.extraSeconds = 0;
  values.nodeNumber = node;
  // A local caller gets speed 0 and port 0, while the maximum speed below is the same for both
  // kinds.
  values.baudRate = remote ? kRemoteSpeed : 0;
  values.comPort = remote ? 1 : 0;
  values.maxBaud = kRemoteSpeed;
  // The board writes one door file; an older one of another name would be
  // taken for the newest by the door.
  for (const char* other : {"SFMAIN.DAT", "SFMESS.DAT", "SFFILE.DAT"}) {
    // The result is ignored because the file is usually not there.
    unlink((NodeDirectory(root, node) + "/" + other).c_str());
  }
  return boardfiles::WriteHostFile(NodeDoorFile(root, node), boardfiles::DoorFileText(values));
}

std::string DefaultDoorProgram() {
  char self[PATH_MAX];
  // readlink adds no terminating null, so the string is built from the returned length.
  ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) return "vortan";
  std::string path(self, static_cast<std::size_t>(length));
  // Keeps everything up to the last slash: /opt/b/vortan-board gives /opt/b/vortan.
  return path.substr(0, path.rfind('/') + 1) + "vortan";
}

// What is checked before the fork can be told through `error`. A failure in the child, such as a
// missing door directory, shows only as exit code 127 and a line on its standard error.
pid_t StartDoor(const DoorStart& start, std::string& error) {
  if (access(start.program.c_str(), X_OK) != 0) {
    error = "cannot run the door " + start.program + ": " + std::strerror(errno);
    return -1;
  }
  // The child changes directory, so the drive path must be absolute to mean the same place to the
  // door.
  const std::string drive = AbsolutePath(start.root);
  if (drive.empty()) {
    error = "no board at " + start.root;
    return -1;
  }
  const std::string doorDir = DoorDirectory(drive);
  pid_t pid = fork();
  if (pid < 0) {
    error = std::string("cannot start the door: ") + std::strerror(errno);
    return -1;
  }
  if (pid == 0) RunDoorChild(start, drive, doorDir);
  return pid;
}

int WaitForDoor(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    // Only an interrupted wait is repeated; a process that is no child of this one, or is already
    // reaped, gives 127.
    if (errno != EINTR) return 127;
  }
  return DoorExitCode(status);
}

int DoorExitCode(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // A door ended by SIGTERM, which is 15, gives 143.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 127;
}

// Each pass first asks without blocking whether the door has ended, then sleeps until a signal
// comes. SIGCHLD must be among the caught signals, or the door's end would not wake the poll.
int WaitForDoorPassingOnStops(pid_t pid) {
  while (SignalPipeFd() >= 0) {
    int status = 0;
    const pid_t ended = waitpid(pid, &status, WNOHANG);
    if (ended == pid) return DoorExitCode(status);
    if (ended < 0 && errno != EINTR) return 127;
    pollfd wait = {SignalPipeFd(), POLLIN, 0};
    if (poll(&wait, 1, -1) < 0 && errno != EINTR) break;
    for (int signal = TakeSignal(); signal != 0; signal = TakeSignal()) {
      if (signal != SIGCHLD) kill(pid, SIGTERM);
    }
  }
  // Reached without a signal pipe or after a failed poll; the door is still reaped, but stops are
  // no longer passed on.
  return WaitForDoor(pid);
}

std::string GrantText(const std::string& root, int node) {
  const std::string name = DosDoorFile(node);
  int64_t seconds = 0;
  // Call this only after the door has ended, since the answer is whatever the file holds at this
  // moment.
  if (!boardfiles::ExtraSecondsOf(boardfiles::ReadHostFile(NodeDoorFile(root, node)), seconds)) {
    return "Line 16 of " + name + " cannot be read: the board grants no extra time.";
  }
  std::string text = "Line 16 of " + name + " holds " + std::to_string(seconds) + " seconds: ";
  if (seconds > 0) return text + "the board grants " + Minutes(seconds) + " more.";
  // Minutes expects a positive count, so -1200 is passed as 1200 and reads "20 minutes".
  if (seconds < 0) return text + "the board takes " + Minutes(-seconds) + " off this call.";
  return text + "the board grants no extra time.";
}

// The lock belongs to the open file, not to the file's existence or contents, so a leftover
// NODE.LCK does not make a node busy. It lasts until all copies of the descriptor are closed;
// close-on-exec keeps the door from holding one.
int LockNode(const std::string& root, int node) {
  const std::string path = NodeDirectory(root, node) + "/NODE.LCK";
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return -1;
  // LOCK_NB makes a busy node fail at once instead of waiting for its call to end.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Tries the nodes in rising order and keeps the first lock it gets. A node that cannot be locked
// for another reason is passed over like a busy one.
int LockFreeNode(const std::string& root, int nodes, int& lockFd) {
  for (int node = 1; node <= nodes; ++node) {
    lockFd = LockNode(root, node);
    if (lockFd >= 0) return node;
  }
  lockFd = -1;
  return 0;
}

std::string AbsolutePath(const std::string& path) {
  char resolved[PATH_MAX];
  // realpath resolves only a path that exists, which is why a missing one comes back empty.
  if (realpath(path.c_str(), resolved) == nullptr) return {};
  return resolved;
}

}  // namespace board
