// One caller on one node of a board, for the multi-host run: the board
// writes the node's door file and starts the door with the caller on a
// socket; the caller makes the moves asked for, one after another, and
// quits. What happened goes to the standard output, a line each, for the
// run's script to read:
//
//   move +5 accepted 812   a move the door took; microseconds from the
//                          Enter to the next menu
//   move -2 busy           "The bank is busy - nothing was changed."
//   move +5 unreachable    "The bank cannot be reached - nothing was changed."
//   move +5 refused        any other answer that changed nothing
//   move +5 ended          the door ended before the move's menu came back
//                          (with --retry-busy N a busy move is asked for
//                          again, up to N more times, each try a line)
//   exit N                 the door's exit code
//
// usage: multihost_caller ROOT NODE NAME MOVES [--minutes N] [--console FILE]
//                         [--env NAME=VALUE]... [--door PATH] [--retry-busy N]
//                         [--go FILE]
//   MOVES  +N deposits N minutes, -N withdraws them, comma separated
//          ("+3,+5,-2"); "" makes none
//   --go   at the first menu, says "ready" and waits for FILE to exist
//          before the first move, so that many callers can move at once
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "board/board_layout.h"
#include "board/door_run.h"

namespace {

constexpr int kWaitSeconds = 300;  // a held move waits as long as the run holds it

struct Call {
  pid_t door = -1;
  int line = -1;
  std::string seen;       // everything the caller received
  std::size_t taken = 0;  // how far the dialogue has read `seen`
  bool ended = false;
  int exitCode = -1;
};

void Reap(Call& call, bool wait) {
  if (call.ended) return;
  int status = 0;
  if (waitpid(call.door, &status, wait ? 0 : WNOHANG) == call.door) {
    call.ended = true;
    call.exitCode = board::DoorExitCode(status);
  }
}

// Reads until one of `texts` comes after where the dialogue stands, and
// moves on past it: gives which one came first, or -1 when the door ended
// (or the wait ran out) without either.
int ReadUntilOneOf(Call& call, const std::vector<std::string>& texts) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kWaitSeconds);
  for (;;) {
    int first = -1;
    std::size_t firstAt = std::string::npos;
    for (std::size_t i = 0; i < texts.size(); ++i) {
      const std::size_t at = call.seen.find(texts[i], call.taken);
      if (at < firstAt) {
        firstAt = at;
        first = static_cast<int>(i);
      }
    }
    if (first >= 0) {
      call.taken = firstAt + texts[static_cast<std::size_t>(first)].size();
      return first;
    }
    if (call.line < 0 || std::chrono::steady_clock::now() > deadline) return -1;
    pollfd fd {call.line, POLLIN, 0};
    if (poll(&fd, 1, 1000) < 0 && errno != EINTR) return false;
    if (fd.revents & (POLLIN | POLLHUP | POLLERR)) {
      char buffer[4096];
      const ssize_t got = read(call.line, buffer, sizeof buffer);
      if (got > 0) {
        call.seen.append(buffer, static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        close(call.line);
        call.line = -1;
      }
    }
  }
}

bool ReadUntil(Call& call, const std::string& text) { return ReadUntilOneOf(call, {text}) == 0; }

// Waits for `path` to exist, looking every 10 ms; false when the wait ran out.
bool WaitForFile(const std::string& path) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kWaitSeconds);
  while (access(path.c_str(), F_OK) != 0) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    usleep(10'000);
  }
  return true;
}

void Type(Call& call, const std::string& text) {
  if (call.line >= 0) (void)!send(call.line, text.data(), text.size(), MSG_NOSIGNAL);
}

// One move: its outcome word, and the microseconds it took when accepted.
std::string Move(Call& call, int minutes) {
  const std::string menu = "Enter Option: ";
  Type(call, minutes > 0 ? "1" : "2");
  if (!ReadUntil(call, ") : ")) return "ended";
  const std::size_t from = call.taken;
  const auto typed = std::chrono::steady_clock::now();
  Type(call, std::to_string(minutes > 0 ? minutes : -minutes) + "\r");
  const int next = ReadUntilOneOf(call, {menu, ") : "});
  if (next < 0) return "ended";
  if (next == 1) {
    // Asked again (too high a number): no move, back to the menu.
    Type(call, "0\r");
    return ReadUntil(call, menu) ? "refused" : "ended";
  }
  const auto us = std::chrono::duration_cast<std::chrono::microseconds>(
                      std::chrono::steady_clock::now() - typed).count();
  const std::string answer = call.seen.substr(from, call.taken - from);
  if (answer.find("The bank is busy - nothing was changed.") != std::string::npos) return "busy";
  if (answer.find("The bank cannot be reached - nothing was changed.") != std::string::npos) {
    return "unreachable";
  }
  if (answer.find("nothing was changed") != std::string::npos ||
      answer.find("differ by") != std::string::npos) {
    return "refused";
  }
  return "accepted " + std::to_string(us);
}

int Usage() {
  std::fprintf(stderr,
               "usage: multihost_caller ROOT NODE NAME MOVES [--minutes N] [--console FILE]\n"
               "                        [--env NAME=VALUE]... [--door PATH] [--retry-busy N]\n"
               "                        [--go FILE]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) return Usage();
  const std::string root = argv[1];
  const int node = std::atoi(argv[2]);
  board::Caller caller;
  caller.name = argv[3];
  caller.level = 10;
  caller.minutes = 1440;
  std::vector<int> moves;
  for (std::string text = argv[4]; !text.empty();) {
    const std::size_t comma = text.find(',');
    moves.push_back(std::atoi(text.substr(0, comma).c_str()));
    text = comma == std::string::npos ? "" : text.substr(comma + 1);
  }
  board::DoorStart start;
  std::string console = "/dev/null";
  int retries = 0;
  std::string go;
  start.program = board::DefaultDoorProgram();
  for (int i = 5; i < argc; ++i) {
    const std::string option = argv[i];
    if (i + 1 >= argc) return Usage();
    const std::string value = argv[++i];
    if (option == "--minutes") {
      caller.minutes = std::atoi(value.c_str());
    } else if (option == "--console") {
      console = value;
    } else if (option == "--env") {
      start.environment.push_back(value);
    } else if (option == "--retry-busy") {
      retries = std::atoi(value.c_str());
    } else if (option == "--go") {
      go = value;
    } else if (option == "--door") {
      start.program = value;
    } else {
      return Usage();
    }
  }
  if (node < 1 || node > board::CountNodes(root)) {
    std::fprintf(stderr, "multihost_caller: %s holds no node %d\n", root.c_str(), node);
    return 1;
  }
  if (!board::WriteCallerDoorFile(root, node, caller, true)) {
    std::fprintf(stderr, "multihost_caller: cannot write the door file of node %d\n", node);
    return 1;
  }
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return 1;
  const int consoleFd = open(console.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const int nothing = open("/dev/null", O_RDONLY | O_CLOEXEC);
  start.root = root;
  start.node = node;
  start.arguments = board::BoardDoorArguments(node, "");
  start.lineFd = pair[1];
  start.consoleIn = nothing;
  start.consoleOut = consoleFd;
  start.console = "transcript";
  std::string error;
  Call call;
  call.door = board::StartDoor(start, error);
  close(pair[1]);
  close(consoleFd);
  close(nothing);
  if (call.door < 0) {
    std::fprintf(stderr, "multihost_caller: %s\n", error.c_str());
    return 1;
  }
  call.line = pair[0];
  bool atMenu = ReadUntil(call, "Enter Option: ");
  if (atMenu && !go.empty()) {
    std::printf("ready\n");
    std::fflush(stdout);
    atMenu = WaitForFile(go);
  }
  for (int minutes : moves) {
    for (int tries = 0; atMenu && tries <= retries; ++tries) {
      const std::string outcome = Move(call, minutes);
      std::printf("move %+d %s\n", minutes, outcome.c_str());
      std::fflush(stdout);
      atMenu = outcome != "ended";
      if (outcome != "busy") break;
    }
  }
  if (atMenu) Type(call, "Q");
  // The door leaves the line up for the board: the board hangs up after
  // the door has ended.
  Reap(call, true);
  if (call.line >= 0) close(call.line);
  std::printf("exit %d\n", call.exitCode);
  return 0;
}
