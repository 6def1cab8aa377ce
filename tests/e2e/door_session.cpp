// The test's board: running the built door for a caller.
#include "door_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <chrono>
#include <ctime>

#include <gtest/gtest.h>

#include "board/board_layout.h"
#include "board/caller_lines.h"
#include "board/door_run.h"
#include "boardfiles/board_records.h"
#include "boardfiles/host_files.h"
#include "e2e_programs.h"

namespace e2e {

namespace {

using SteadyClock = std::chrono::steady_clock;

// Measured in real time on the test's steady clock. The clock settings go into the door's
// environment alone, so moving a FakeClock on neither shortens nor stretches this limit.
constexpr int kLostAfterMs = 30000;
constexpr int kDoorEndsWithinMs = 60000;

// A frozen clock ignores `offset` and a running one adds it to the real time. The result is local
// time in the test process's own zone: 12:00:00 gives 43200.
int SecondsOfDay(const FakeClock& clock) {
  std::time_t now = clock.frozen ? static_cast<std::time_t>(clock.frozenAt)
                                 : std::time(nullptr) + clock.offset;
  std::tm local {};
  localtime_r(&now, &local);
  return local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
}

// Takes the descriptor by reference and leaves -1 behind, so closing it again does nothing and
// cannot hit a number the system has since given to another file.
void CloseFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// Takes in what is waiting on `fd` into `into`; false at the end of it.
bool Drain(int fd, std::string& into) {
  char buffer[4096];
  while (true) {
    ssize_t got = read(fd, buffer, sizeof buffer);
    if (got > 0) {
      into.append(buffer, static_cast<std::size_t>(got));
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    // Needs a non-blocking descriptor: the loop reads until nothing is left, and on a blocking one
    // that last read would hang instead of returning here.
    if (got < 0 && errno == EAGAIN) return true;
    return false;  // the end, or EIO once a pty's other side has gone
  }
}

void Reap(DoorSession& session) {
  int status = 0;
  // Once waitpid has collected the child its pid may be used again, so `exited` keeps it from
  // being waited for twice.
  if (session.exited || waitpid(session.pid, &status, WNOHANG) != session.pid) return;
  session.exited = true;
  // A death by signal follows the shell's convention: SIGKILL (9) reads as 137, which a test
  // expecting 0 will notice.
  session.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// One wait over the caller's end, the console and the door process, of at
// most `timeoutMs`.
void Pump(DoorSession& session, int timeoutMs) {
  // poll skips negative descriptors. Without the -1, an ended line or a finished process would
  // stay ready for good and turn the callers' waiting loops into busy ones.
  pollfd fds[3] = {{session.lineEnded ? -1 : session.callerFd, POLLIN, 0},
                   {session.consoleFd, POLLIN, 0},
                   {session.exited ? -1 : session.processFd, POLLIN, 0}};
  if (poll(fds, 3, timeoutMs) <= 0) return;
  // Tests for any event, not just POLLIN, because poll also reports a hang-up or an error unasked;
  // Drain then finds out whether the line has ended.
  if (fds[0].revents != 0 && !Drain(session.callerFd, session.seen)) session.lineEnded = true;
  if (fds[1].revents != 0 && !Drain(session.consoleFd, session.console)) {
    CloseFd(session.consoleFd);
  }
  if (fds[2].revents != 0) Reap(session);
}

int MsSince(SteadyClock::time_point start) {
  return static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - start).count());
}

void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    // The descriptor is non-blocking, so a full buffer shows up as EAGAIN. Waiting for room, up to
    // a second at a time, keeps the order of the bytes and loses none.
    if (written < 0 && errno == EAGAIN) {
      pollfd wait = {fd, POLLOUT, 0};
      poll(&wait, 1, 1000);
      continue;
    }
    if (written <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

void MakeNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

bool OpenConsolePty(int& master, int& slave) {
  std::string error;
  if (!board::OpenPtyPair(master, slave, error)) return false;
  winsize size {};
  size.ws_row = 25;
  size.ws_col = 80;
  ioctl(slave, TIOCSWINSZ, &size);
  return true;
}

}  // namespace

const char* LineName(LineKind line) { return line == LineKind::kSocket ? "Socket" : "Pty"; }

TestBoard MakeBoard(int nodes) {
  TestBoard board;
  board.root = boardfiles::MakeTempDirectory("vortan-e2e-");
  board::LayoutOptions layout;
  layout.nodes = nodes;
  std::string error;
  EXPECT_TRUE(board::LayOutBoard(board.root, layout, error)) << error;
  board.clock = FrozenClockAt(board.root, 12, 0, 0);
  return board;
}

void RemoveBoard(TestBoard& board) {
  if (!board.root.empty()) boardfiles::RemoveTree(board.root);
  board.root.clear();
}

void WriteDailyEvents(const TestBoard& board, int node, const std::vector<int>& seconds) {
  std::string bytes;
  for (int time : seconds) {
    // One record per time, joined without a separator; an empty list writes an empty file.
    bytes += boardfiles::EventRecord(boardfiles::kEventKindDoorLimit, 0, time, boardfiles::kEveryDay);
  }
  ASSERT_TRUE(boardfiles::WriteHostFile(board::NodeDirectory(board.root, node) + "/SFEVENTS.DAT",
                                        bytes));
}

boardfiles::CallerValues RemoteCaller(const TestBoard& board, const std::string& name,
                                      int minutes, int level) {
  boardfiles::CallerValues caller;
  caller.userName = caller.textLine3 = caller.textLine4 = name;
  caller.securityLevel = level;
  caller.timeLeft = caller.minutesThisCall = minutes;
  // Uses the clock as it stands at this call, so a test that wants another clock must set it
  // first. At 12:00:00 this is 43200 - 30 = 43170.
  caller.logonSeconds = SecondsOfDay(board.clock) - 30;
  caller.baudRate = caller.maxBaud = 38400;
  caller.comPort = 1;
  return caller;
}

DoorSession::~DoorSession() {
  // A test that stops early leaves the door running; it is killed and then waited for, so that no
  // process or zombie outlives the session.
  if (pid > 0 && !exited) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  CloseFd(processFd);
  CloseFd(callerFd);
  CloseFd(boardHold);
  CloseFd(consoleFd);
}

void StartDoor(const TestBoard& board, const DoorSetup& setup, DoorSession& session) {
  ASSERT_FALSE(FakeTimeLibrary().empty()) << "libfaketime is not installed (scripts/setup)";
  // Works on a copy, since the path and node number always come from `setup.node`, whatever the
  // test put in `caller`.
  boardfiles::CallerValues caller = setup.caller;
  caller.hostPath = board::DosNodeDirectory(setup.node);
  caller.nodeNumber = setup.node;
  if (setup.writeDoorFile) {
    ASSERT_TRUE(boardfiles::WriteHostFile(board::NodeDoorFile(board.root, setup.node),
                                          boardfiles::DoorFileText(caller)));
  }
  std::string error;
  int doorEnd = -1;
  const bool lineMade =
      setup.line == LineKind::kSocket
          ? board::OpenSocketPair(session.callerFd, doorEnd, error)
          : board::OpenPtyPair(session.callerFd, doorEnd, error);
  ASSERT_TRUE(lineMade) << error;
  MakeNonBlocking(session.callerFd);
  int consoleSlave = -1;
  board::DoorStart start;
  start.root = board.root;
  start.node = setup.node;
  start.program = kDoorProgram;
  start.arguments = {"/DAT=" + board::DosDoorFile(setup.node), "/LOG=" + board::DosDoorLog()};
  if (!setup.switches.empty()) start.arguments.push_back(setup.switches);
  start.lineFd = doorEnd;
  start.environment = ClockEnvironment(board.clock);
  start.environment.insert(start.environment.end(), setup.environment.begin(), setup.environment.end());
  int consoleFile = -1;
  int nothing = -1;
  if (setup.consoleOnPty) {
    ASSERT_TRUE(OpenConsolePty(session.consoleFd, consoleSlave));
    MakeNonBlocking(session.consoleFd);
    start.consoleIn = start.consoleOut = consoleSlave;
    start.console = "tty";
  } else {
    const std::string path = board::NodeConsoleFile(board.root, setup.node);
    consoleFile = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    nothing = open("/dev/null", O_RDONLY | O_CLOEXEC);
    start.consoleIn = nothing;
    start.consoleOut = consoleFile;
    start.console = "transcript";
  }
  session.pid = board::StartDoor(start, error);
  // The test must let go of its own copy of the slave side. While it stayed open, the master would
  // never report that the door's side had gone, and the console would not count as ended.
  CloseFd(consoleSlave);
  CloseFd(consoleFile);
  CloseFd(nothing);
  // Kept open on purpose, so the door's exit alone does not end the line. `lineEnded` can
  // therefore stay false after the exit, which is why the reading loops also stop on silence.
  session.boardHold = doorEnd;
  ASSERT_GT(session.pid, 0) << error;
  // The child has not been reaped yet, so its pid is still its own even if it has already ended;
  // the pidfd is then readable at once.
  session.processFd = static_cast<int>(syscall(SYS_pidfd_open, session.pid, 0));
  ASSERT_GE(session.processFd, 0);
}

bool HasCome(DoorSession& session, std::string_view text) {
  return session.seen.find(text, session.taken) != std::string::npos;
}

std::string ReadUntil(DoorSession& session, std::string_view text) {
  const SteadyClock::time_point start = SteadyClock::now();
  std::size_t found = std::string::npos;
  while ((found = session.seen.find(text, session.taken)) == std::string::npos) {
    if (MsSince(start) > kLostAfterMs || (session.exited && session.lineEnded)) break;
    if (session.exited) {
      // The door is gone: what it sent comes at once, or not at all.
      const std::size_t before = session.seen.size();
      Pump(session, 300);
      if (session.seen.size() == before) break;
      continue;
    }
    Pump(session, 1000);
  }
  // With `seen` "abcdef", `taken` 2 and the text "de", the match is at 3 and `end` is 5: the
  // caller gets "cde" and the next read starts at "f".
  const std::size_t end = found == std::string::npos ? session.seen.size() : found + text.size();
  std::string part = session.seen.substr(session.taken, end - session.taken);
  session.taken = end;
  return part;
}

bool ComesWithin(DoorSession& session, std::string_view text, int ms) {
  const SteadyClock::time_point start = SteadyClock::now();
  while (!HasCome(session, text) && !(session.exited && session.lineEnded) && MsSince(start) < ms) {
    // Waits in slices of at most 200 ms, cut to what remains: 4900 ms into 5000 leaves 100. The
    // floor of 1 matters because a negative timeout would make poll wait forever.
    Pump(session, std::max(1, std::min(200, ms - MsSince(start))));
  }
  return HasCome(session, text);
}

void Type(DoorSession& session, std::string_view bytes) { WriteAll(session.callerFd, bytes); }

void TypeLocally(DoorSession& session, std::string_view bytes) {
  ASSERT_GE(session.consoleFd, 0) << "the console is not on a pty";
  WriteAll(session.consoleFd, bytes);
}

void DropCarrier(DoorSession& session) {
  CloseFd(session.callerFd);
  // Set by hand because Pump no longer watches the closed end and could never find this out
  // itself.
  session.lineEnded = true;
}

int WaitForExit(DoorSession& session) {
  const SteadyClock::time_point start = SteadyClock::now();
  while (!session.exited && MsSince(start) < kDoorEndsWithinMs) Pump(session, 1000);
  if (!session.exited) {
    // Records the failure without returning, so the door is still killed and reaped below;
    // `exitCode` then stays -1.
    ADD_FAILURE() << "the door did not end";
    kill(session.pid, SIGKILL);
    waitpid(session.pid, nullptr, 0);
    session.exited = true;
  }
  // What the door sent before it ended comes at once.
  while (!session.lineEnded || session.consoleFd >= 0) {
    // Counts both streams, so the loop goes on while either still grows and stops after one wait
    // that brings nothing new.
    const std::size_t before = session.seen.size() + session.console.size();
    Pump(session, 200);
    if (session.seen.size() + session.console.size() == before) break;
  }
  return session.exitCode;
}

std::string Rest(DoorSession& session) {
  std::string part = session.seen.substr(session.taken);
  session.taken = session.seen.size();
  return part;
}

bool LineKeptForBoard(DoorSession& session) {
  if (session.lineEnded || session.boardHold < 0) return false;
  const std::string_view note = "BACK AT THE BOARD\r\n";
  if (write(session.boardHold, note.data(), note.size()) != static_cast<ssize_t>(note.size())) {
    return false;
  }
  const SteadyClock::time_point start = SteadyClock::now();
  while (!HasCome(session, note) && !session.lineEnded && MsSince(start) < kLostAfterMs) {
    Pump(session, 1000);
  }
  const bool arrived = HasCome(session, note);
  // Takes the note, and anything unread before it, out of the way of later reads. A test that
  // wants the door's last output must call Rest before this function.
  Rest(session);
  return arrived && !session.lineEnded;
}

long long ExtraSeconds(const TestBoard& board, int node) {
  int64_t seconds = 0;
  if (!boardfiles::ExtraSecondsOf(boardfiles::ReadHostFile(board::NodeDoorFile(board.root, node)),
                                  seconds)) {
    return -999999;
  }
  return seconds;
}

std::vector<std::string> LogLines(const TestBoard& board) {
  std::vector<std::string> lines;
  const std::string text = boardfiles::ReadHostFile(board::DoorLogFile(board.root));
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find("\r\n", at);
    // A last line without its line end still counts. For "A\r\nB" the passes give "A" (next start
    // 3), then "B" (next start 6, past the end). A closing line end adds no empty entry, while
    // blank lines in between are kept.
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

}  // namespace e2e
