// vortan-board serve: telnet callers on 127.0.0.1, a process per caller.
#include "board/serve_command.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <set>
#include <string>

#include "board/board_layout.h"
#include "board/signal_pipe.h"
#include "board/telnet_login.h"

namespace board {

namespace {

constexpr std::size_t kNameLength = 30;
// How long the board's last words may wait for a caller who does not read.
constexpr auto kFarewellWait = std::chrono::seconds(10);

Deadline FarewellDeadline() { return std::chrono::steady_clock::now() + kFarewellWait; }

// One line on the board's own output, written at once so that the lines of
// several callers do not mix.
void Report(const std::string& text) {
  std::string line = "vortan-board: " + text + "\n";
  ssize_t ignored = write(STDOUT_FILENO, line.data(), line.size());
  (void)ignored;
}

// Why the board cannot serve, on the standard error.
void ReportError(const std::string& text) {
  std::string line = "vortan-board: " + text + "\n";
  ssize_t ignored = write(STDERR_FILENO, line.data(), line.size());
  (void)ignored;
}

// Every node's caller may call at the same moment: the backlog holds them all.
int OpenListener(int port, int& boundPort) {
  // Listens on the loopback address only. With port 0 the system picks a free port, and
  // `boundPort` tells which one it was.
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  int yes = 1;
  // Lets the board start again on the same port while connections of its last run are still in
  // TIME_WAIT.
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address {};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  // getsockname must follow bind, because a port chosen by the system is not known earlier.
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, kMaxNodes) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    close(fd);
    return -1;
  }
  boundPort = ntohs(address.sin_port);
  return fd;
}

// True for an empty text as well, as there is no character other than a space to find.
bool AllBlank(const std::string& text) { return text.find_first_not_of(' ') == std::string::npos; }

// The caller on `node`, from the greeting to the goodbye; `named` is when
// the caller must have given a name.
int RunCallerOnNode(int connection, const BoardOptions& options, int node, Deadline named) {
  const std::string where = "node " + std::to_string(node) + ": ";
  Caller caller = options.caller;
  LineRead read = SendToCaller(connection, "\r\nVORTAN test board - node " + std::to_string(node) +
                                               "\r\n\r\n", named)
                      ? LineRead::kLine
                      : LineRead::kTimedOut;
  while (read == LineRead::kLine) {
    read = ReadTelnetLine(connection, "What is your name? ", kNameLength, named, caller.name);
    if (read == LineRead::kLine && !AllBlank(caller.name)) break;
  }
  if (read == LineRead::kEnded) {
    Report(where + "the caller left before giving a name");
    return 0;
  }
  if (read == LineRead::kTimedOut) {
    SendToCaller(connection, "\r\nNo name in " + std::to_string(options.nameSeconds) +
                                 " seconds - goodbye.\r\n", FarewellDeadline());
    Report(where + "the caller gave no name within " + std::to_string(options.nameSeconds) +
           " seconds; the node is free again");
    return 0;
  }
  if (!WriteCallerDoorFile(options.root, node, caller, true)) {
    SendToCaller(connection, "\r\nThe board cannot run the door now.\r\n", FarewellDeadline());
    Report(where + "cannot write " + NodeDoorFile(options.root, node));
    return 1;
  }
  const std::string consolePath = NodeConsoleFile(options.root, node);
  int console = open(consolePath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  int nothing = open("/dev/null", O_RDONLY | O_CLOEXEC);
  DoorStart start;
  start.root = options.root;
  start.node = node;
  start.program = options.door.empty() ? DefaultDoorProgram() : options.door;
  start.arguments = BoardDoorArguments(node, options.switches);
  start.lineFd = connection;
  start.telnet = true;
  start.consoleIn = nothing;
  start.consoleOut = console;
  start.console = "transcript";
  CatchSignals({SIGCHLD, SIGTERM, SIGHUP});
  std::string error;
  pid_t door = console < 0 || nothing < 0 ? -1 : StartDoor(start, error);
  if (console >= 0) close(console);
  if (nothing >= 0) close(nothing);
  if (door < 0) {
    SendToCaller(connection, "\r\nThe board cannot run the door now.\r\n", FarewellDeadline());
    Report(where + (error.empty() ? "cannot write " + consolePath : error));
    return 1;
  }
  Report(where + caller.name + " is in the door");
  const int exitCode = WaitForDoorPassingOnStops(door);
  const std::string grant = GrantText(options.root, node);
  const bool lineUp = SendToCaller(
      connection, "\r\n" + grant + "\r\nThank you for calling - goodbye!\r\n", FarewellDeadline());
  Report(where + caller.name + " left the door with exit code " + std::to_string(exitCode) +
         (lineUp ? ", the line up. " : ", the line hung up. ") + grant);
  return 0;
}

// One caller, from the connection to the goodbye; the connection is closed
// before the node is let go.
int RunSession(int connection, const BoardOptions& options, int nodes) {
  // One deadline for the name from the connection on: nothing the caller
  // sends moves it.
  const Deadline named = std::chrono::steady_clock::now() + std::chrono::seconds(options.nameSeconds);
  OfferTelnetOptions(connection, named);
  int lockFd = -1;
  const int node = LockFreeNode(options.root, nodes, lockFd);
  if (node == 0) {
    SendToCaller(connection, "\r\nEvery node of this board is busy - please call again later.\r\n",
                 FarewellDeadline());
    Report("a caller found every node busy");
    close(connection);
    return 0;
  }
  const int code = RunCallerOnNode(connection, options, node, named);
  close(connection);
  close(lockFd);
  return code;
}

// Forks a process for the caller. The child never returns from here, and the board keeps only its
// process id in `sessions`.
void StartSession(int connection, int listener, const BoardOptions& options, int nodes,
                  std::set<pid_t>& sessions) {
  pid_t pid = fork();
  if (pid < 0) {
    Report(std::string("cannot take a caller: ") + std::strerror(errno));
    close(connection);
    return;
  }
  if (pid == 0) {
    // The session stands apart from the terminal's signals: the board
    // stops its sessions itself. Until the door runs, a stop ends it at once.
    setpgid(0, 0);
    // An inherited listener would keep the port in use for as long as this session lives.
    close(listener);
    FreshSignalPipe();
    // Handlers survive a fork, so the ones RunServe set are taken off here. RunCallerOnNode
    // catches signals again just before it starts the door.
    signal(SIGTERM, SIG_DFL);
    signal(SIGINT, SIG_DFL);
    signal(SIGCHLD, SIG_DFL);
    _exit(RunSession(connection, options, nodes));
  }
  // Added before the loop reaps again, so even a session that has already ended is found and
  // erased.
  sessions.insert(pid);
  // The session has its own copy. If the board kept this one open, the caller would not see the
  // line close at the goodbye.
  close(connection);
}

void ReapSessions(std::set<pid_t>& sessions) {
  // Several sessions may end behind a single SIGCHLD, so the loop goes on until no ended child is
  // left.
  int status = 0;
  pid_t pid;
  while ((pid = waitpid(-1, &status, WNOHANG)) > 0) sessions.erase(pid);
}

}  // namespace

// Runs one loop that waits for signals and connections and leaves all talk with callers to the
// session processes, so a slow caller does not hold up the others. A stop leads to an orderly end
// with 0.
int RunServe(const BoardOptions& options) {
  const int nodes = CountNodes(options.root);
  if (nodes == 0) {
    ReportError("no board in " + options.root + " (lay one out with vortan-board init)");
    return 1;
  }
  int port = 0;
  int listener = OpenListener(options.port, port);
  if (listener < 0) {
    ReportError("cannot listen on 127.0.0.1:" + std::to_string(options.port) + ": " +
                std::strerror(errno));
    return 1;
  }
  // Caught before the first session is forked, so that no session's end goes unnoticed.
  CatchSignals({SIGCHLD, SIGINT, SIGTERM});
  if (SignalPipeFd() < 0) {
    ReportError("cannot watch for signals");
    close(listener);
    return 1;
  }
  Report("serving telnet callers on 127.0.0.1:" + std::to_string(port) + " with " +
         std::to_string(nodes) + " nodes; stop with Ctrl-C");
  std::set<pid_t> sessions;
  bool stopping = false;
  while (!stopping) {
    pollfd fds[2] = {{SignalPipeFd(), POLLIN, 0}, {listener, POLLIN, 0}};
    // After an interrupted poll the pass goes on to the signals; `revents` still holds its initial
    // zero, so no accept is tried.
    if (poll(fds, 2, -1) < 0 && errno != EINTR) break;
    // SIGCHLD needs no case of its own here: it has woken the poll, and the reaping follows on
    // each pass.
    for (int signal = TakeSignal(); signal != 0; signal = TakeSignal()) {
      if (signal == SIGINT || signal == SIGTERM) stopping = true;
    }
    ReapSessions(sessions);
    // Signals are handled first, so a stop wins over a caller who is waiting. One caller is taken
    // per pass, and the next poll returns at once if more are queued.
    if (!stopping && (fds[1].revents & POLLIN)) {
      int connection = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
      if (connection >= 0) {
        // A caller's keys and the door's answers are small pieces that must
        // not wait for the caller's acknowledgement of the last one.
        int yes = 1;
        setsockopt(connection, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        StartSession(connection, listener, options, nodes, sessions);
      }
    }
  }
  // Closed before the sessions are stopped, so that no new caller gets in while they end.
  close(listener);
  // A session in the door passes the stop on and still says goodbye; one that has not yet begun to
  // catch signals ends at once.
  for (pid_t session : sessions) kill(session, SIGTERM);
  while (!sessions.empty()) {
    int status = 0;
    pid_t pid = waitpid(-1, &status, 0);
    // With no children left waitpid fails with ECHILD, which ends the wait even if the set is not
    // empty.
    if (pid < 0 && errno != EINTR) break;
    if (pid > 0) sessions.erase(pid);
  }
  Report("stopped");
  return 0;
}

}  // namespace board
