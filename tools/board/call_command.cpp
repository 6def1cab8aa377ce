// vortan-board call: one call on one node, the caller at this terminal.
#include "board/call_command.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "board/caller_lines.h"
#include "board/signal_pipe.h"

namespace board {

namespace {

// This terminal in raw mode while it is the caller's terminal.
struct RawTerminal {
  bool active = false;
  termios saved {};
};

void EnterRaw(RawTerminal& terminal) {
  if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &terminal.saved) != 0) return;
  termios raw = terminal.saved;
  cfmakeraw(&raw);
  terminal.active = tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0;
}

void LeaveRaw(RawTerminal& terminal) {
  if (terminal.active) tcsetattr(STDIN_FILENO, TCSANOW, &terminal.saved);
  terminal.active = false;
}

bool WriteAll(int fd, const char* bytes, std::size_t size) {
  while (size > 0) {
    ssize_t written = write(fd, bytes, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

void Say(const std::string& text) {
  std::string line = text + "\n";
  WriteAll(STDOUT_FILENO, line.data(), line.size());
}

// Why the call cannot be made, on the standard error.
void SayError(const std::string& text) {
  std::string line = "vortan-board: " + text + "\n";
  WriteAll(STDERR_FILENO, line.data(), line.size());
}

void CloseIfOpen(int fd) {
  if (fd >= 0) close(fd);
}

// What the relay learnt of the call.
struct RelayOutcome {
  int exitCode = 0;
  bool lineKeptUp = false;  // socket only: the door left the line to the board
};

// Relays this terminal and the caller's end of the line until the door has
// ended and the line has gone quiet. On a socket the board holds the door's
// end too (`boardHold`): when the door has ended it tells the caller there
// what the board grants, unless the door hung up.
RelayOutcome Relay(int callerEnd, int boardHold, pid_t door, const std::string& root, int node) {
  RelayOutcome outcome;
  bool doorRunning = true;
  bool terminalOpen = true;
  bool lineOpen = true;
  char buffer[4096];
  while (lineOpen || doorRunning) {
    pollfd fds[3] = {{SignalPipeFd(), POLLIN, 0},
                     {lineOpen ? callerEnd : -1, POLLIN, 0},
                     {terminalOpen && lineOpen ? STDIN_FILENO : -1, POLLIN, 0}};
    if (poll(fds, 3, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[0].revents & POLLIN) {
      for (int signal = TakeSignal(); signal != 0; signal = TakeSignal()) {
        if (signal != SIGCHLD && doorRunning) kill(door, SIGTERM);
      }
      int status = 0;
      if (doorRunning && waitpid(door, &status, WNOHANG) == door) {
        doorRunning = false;
        outcome.exitCode = DoorExitCode(status);
        if (boardHold >= 0) {
          std::string text = "\r\n" + GrantText(root, node) + "\r\n";
          outcome.lineKeptUp = send(boardHold, text.data(), text.size(), MSG_NOSIGNAL) ==
                               static_cast<ssize_t>(text.size());
          close(boardHold);
          boardHold = -1;
        }
      }
    }
    if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) {
      ssize_t got = read(callerEnd, buffer, sizeof buffer);
      if (got > 0) {
        WriteAll(STDOUT_FILENO, buffer, static_cast<std::size_t>(got));
      } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
        // The pty's slave or the socket's far end is closed for good.
        lineOpen = false;
      }
    }
    if (fds[2].revents & (POLLIN | POLLHUP | POLLERR)) {
      ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
      if (got > 0) {
        WriteAll(callerEnd, buffer, static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        // The caller's keyboard has gone: on a socket the caller hangs up
        // once the door has read what was typed.
        terminalOpen = false;
        if (boardHold >= 0) shutdown(callerEnd, SHUT_WR);
      }
    }
  }
  if (doorRunning) {
    // The wait itself failed: the door is stopped and reaped all the same.
    kill(door, SIGTERM);
    outcome.exitCode = WaitForDoor(door);
  }
  if (boardHold >= 0) close(boardHold);
  return outcome;
}

int RunRelayedCall(const BoardOptions& options, int node, DoorStart start) {
  int callerEnd = -1;
  int doorEnd = -1;
  std::string error;
  const bool pty = options.line == LineChoice::kPty;
  if (!(pty ? OpenPtyPair(callerEnd, doorEnd, error) : OpenSocketPair(callerEnd, doorEnd, error))) {
    SayError(error);
    return 1;
  }
  const std::string consolePath = NodeConsoleFile(options.root, node);
  int console = open(consolePath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  int nothing = open("/dev/null", O_RDONLY | O_CLOEXEC);
  CatchSignals({SIGCHLD, SIGINT, SIGTERM, SIGHUP});
  if (console < 0 || nothing < 0 || SignalPipeFd() < 0) {
    SayError(console < 0 ? "cannot write " + consolePath : "cannot prepare the call");
    for (int fd : {callerEnd, doorEnd, console, nothing}) CloseIfOpen(fd);
    return 1;
  }
  start.lineFd = doorEnd;
  start.consoleIn = nothing;
  start.consoleOut = console;
  start.console = "transcript";
  pid_t door = StartDoor(start, error);
  close(console);
  close(nothing);
  // On a pty the board lets go of the line, so that the door's end of it is
  // seen closing; on a socket it keeps hold, to speak to the caller after.
  int boardHold = -1;
  if (pty || door < 0) {
    close(doorEnd);
  } else {
    boardHold = doorEnd;
  }
  if (door < 0) {
    SayError(error);
    close(callerEnd);
    return 1;
  }
  Say("vortan-board: node " + std::to_string(node) + ", " + options.caller.name +
      " on a " + (pty ? "pty" : "socket") + "; the door's screen goes to " + consolePath);
  RawTerminal terminal;
  EnterRaw(terminal);
  RelayOutcome outcome = Relay(callerEnd, boardHold, door, options.root, node);
  LeaveRaw(terminal);
  close(callerEnd);
  Say("");
  Say("vortan-board: the door ended with exit code " + std::to_string(outcome.exitCode) +
      (pty ? "." : outcome.lineKeptUp ? ", leaving the line up." : ", and the line was hung up."));
  if (!outcome.lineKeptUp) Say("vortan-board: " + GrantText(options.root, node));
  return outcome.exitCode;
}

int RunLocalCall(const BoardOptions& options, int node, const DoorStart& start) {
  // The door shares this terminal: Ctrl-C is the door's to act on. A stop
  // sent to the board is passed on to the door.
  struct sigaction ignore {}, savedInt {}, savedQuit {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGINT, &ignore, &savedInt);
  sigaction(SIGQUIT, &ignore, &savedQuit);
  CatchSignals({SIGCHLD, SIGTERM, SIGHUP});
  std::string error;
  pid_t door = StartDoor(start, error);
  int exitCode = 1;
  if (door < 0) {
    SayError(error);
  } else {
    exitCode = WaitForDoorPassingOnStops(door);
    Say("");
    Say("vortan-board: the door ended with exit code " + std::to_string(exitCode) + ".");
    Say("vortan-board: " + GrantText(options.root, node));
  }
  sigaction(SIGINT, &savedInt, nullptr);
  sigaction(SIGQUIT, &savedQuit, nullptr);
  return exitCode;
}

// The call on `node`, which this process holds.
int RunCallOnNode(const BoardOptions& options, int node) {
  const bool remote = options.line != LineChoice::kLocal;
  if (!WriteCallerDoorFile(options.root, node, options.caller, remote)) {
    SayError("cannot write " + NodeDoorFile(options.root, node));
    return 1;
  }
  DoorStart start;
  start.root = options.root;
  start.node = node;
  start.program = options.door.empty() ? DefaultDoorProgram() : options.door;
  start.arguments = BoardDoorArguments(node, options.switches);
  return remote ? RunRelayedCall(options, node, start) : RunLocalCall(options, node, start);
}

}  // namespace

int RunCall(const BoardOptions& options) {
  const int nodes = CountNodes(options.root);
  if (nodes == 0) {
    SayError("no board in " + options.root + " (lay one out with vortan-board init)");
    return 1;
  }
  if (options.node > nodes) {
    SayError("the board has nodes 1 to " + std::to_string(nodes));
    return 1;
  }
  int lockFd = -1;
  int node = options.node;
  if (node > 0) {
    lockFd = LockNode(options.root, node);
    if (lockFd < 0) {
      SayError("node " + std::to_string(node) + " is busy");
      return 1;
    }
  } else {
    node = LockFreeNode(options.root, nodes, lockFd);
    if (node == 0) {
      SayError("every node is busy");
      return 1;
    }
  }
  const int exitCode = RunCallOnNode(options, node);
  close(lockFd);
  return exitCode;
}

}  // namespace board
