// The board's side of a door run: its files, the door's start, the
// caller's line, the door's end.
#include "door_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "bench_support.h"
#include "boardfiles/board_records.h"
#include "boardfiles/host_files.h"

namespace bench {

namespace {

// A record is a length byte, 30 name bytes, seven two-byte date and time fields at 31 to 44, two
// bytes left zero, and the four-byte balance at 47 to 50.
constexpr std::size_t kAccountSize = 51;
constexpr std::size_t kBalanceOffset = 47;

// Doors started and not yet reaped: StartDoorOn adds a pid, FinishDoor takes it out, and
// KillStartedDoors ends whatever is left when the program exits.
std::set<pid_t> StartedDoors;

std::string NodeDir(int node) { return "NODE" + std::to_string(node); }

// The drive path of node `node`'s directory, with its trailing backslash.
std::string NodeDrivePath(int node) { return "C:\\" + NodeDir(node) + "\\"; }

// Local time, not UTC: 13:05:09 gives 46800 + 300 + 9 = 47109.
int32_t SecondsSinceMidnightNow() {
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  return local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
}

// Low byte first: 2026 is 0x07EA and is stored as EA 07. The caller must leave room for two bytes
// at `at`.
void PutU16(std::string& record, std::size_t at, uint16_t value) {
  record[at] = static_cast<char>(value & 0xFF);
  record[at + 1] = static_cast<char>(value >> 8);
}

// One account record: the name, today's date and time, the balance.
std::string AccountRecordBytes(std::string_view name, int32_t balance) {
  std::string record(kAccountSize, '\0');
  // A longer name is cut to the 30 bytes of its field, so it can't run into the date; after a
  // shorter one the field keeps its zero bytes.
  const std::size_t length = name.size() < 30 ? name.size() : 30;
  record[0] = static_cast<char>(length);
  std::memcpy(record.data() + 1, name.data(), length);
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  // The C library counts months from 0 and years from 1900, while the record holds the calendar
  // figures.
  PutU16(record, 31, static_cast<uint16_t>(local.tm_mon + 1));
  PutU16(record, 33, static_cast<uint16_t>(local.tm_mday));
  PutU16(record, 35, static_cast<uint16_t>(local.tm_year + 1900));
  PutU16(record, 37, static_cast<uint16_t>(local.tm_wday));
  PutU16(record, 39, static_cast<uint16_t>(local.tm_hour));
  PutU16(record, 41, static_cast<uint16_t>(local.tm_min));
  PutU16(record, 43, static_cast<uint16_t>(local.tm_sec));
  // The balance goes through an unsigned type, so a negative one is stored as its two's complement
  // bytes, lowest first; 100 becomes 64 00 00 00.
  const uint32_t b = static_cast<uint32_t>(balance);
  for (int i = 0; i < 4; ++i) record[kBalanceOffset + i] = static_cast<char>((b >> (8 * i)) & 0xFF);
  return record;
}

// A name as the door compares names: blanks trimmed, a to z upper-cased.
std::string NameKey(std::string_view name) {
  while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  std::string key(name);
  for (char& c : key) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return key;
}

// One wait and at most one read, so a call may bring only part of what the door sends; callers
// loop. A timeout of 0 takes what is already there without waiting.
void ReadNewBytes(Door& door, int timeoutMs) {
  pollfd p{door.line, POLLIN, 0};
  const int ready = poll(&p, 1, timeoutMs);
  if (ready <= 0) return;
  char buffer[65536];
  const ssize_t got = read(door.line, buffer, sizeof buffer);
  if (got > 0) {
    door.received.append(buffer, static_cast<std::size_t>(got));
    door.lastByteAt = Now();
  } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
    // The line counts as ended on a read of 0 bytes, as a closed socket gives, and on a lasting
    // error, such as the EIO that Linux gives on a pty's master once its slave is closed. An
    // interrupted read or one with nothing ready leaves it open.
    door.ended = true;
  }
}

int RemainingMs(double deadline) {
  const double left = deadline - Now();
  if (left <= 0) return 0;
  // Rounded up, because poll takes whole milliseconds: with 0.4 ms left, a 0 would make the
  // callers' loops spin until the deadline instead of sleeping.
  return static_cast<int>(std::ceil(left * 1000));
}

}  // namespace

Board MakeBoard(std::string_view stem) {
  Board board{boardfiles::MakeTempDirectory(stem)};
  if (board.root.empty()) Fail("no temporary directory for the board");
  return board;
}

void RemoveBoard(const Board& board) { boardfiles::RemoveTree(board.root); }

std::string BoardPath(const Board& board, std::string_view relative) {
  return board.root + "/" + std::string(relative);
}

boardfiles::CallerValues RemoteCaller(std::string_view name, int node) {
  boardfiles::CallerValues caller;
  caller.userName = std::string(name);
  caller.baudRate = 115200;
  caller.comPort = 1;
  caller.maxBaud = 115200;
  caller.timeLeft = 1000;
  caller.minutesThisCall = 1000;
  caller.logonSeconds = SecondsSinceMidnightNow();
  caller.securityLevel = 999;
  caller.nodeNumber = node;
  return caller;
}

void AddNode(const Board& board, int node, boardfiles::CallerValues caller) {
  const std::string dir = BoardPath(board, NodeDir(node));
  std::filesystem::create_directories(dir);
  // The path always follows from the node number, whatever the given caller holds; `caller` is a
  // copy, so the one passed in is not changed.
  caller.hostPath = NodeDrivePath(node);
  const bool written =
      boardfiles::WriteHostFile(dir + "/SFDOORS.DAT", boardfiles::DoorFileText(caller)) &&
      boardfiles::WriteHostFile(dir + "/SFNODE.DAT", boardfiles::NodeRecord(caller.hostPath)) &&
      boardfiles::WriteHostFile(dir + "/SFSYSTEM.DAT", boardfiles::SystemRecord()) &&
      boardfiles::WriteHostFile(dir + "/SFEVENTS.DAT", "");
  if (!written) Fail("cannot write the board's files");
}

std::string NodeDoorFile(const Board& board, int node) {
  return boardfiles::ReadHostFile(BoardPath(board, NodeDir(node) + "/SFDOORS.DAT"));
}

void WriteAccounts(const Board& board, const std::vector<std::string>& names, int32_t balance) {
  std::string bytes;
  bytes.reserve(names.size() * kAccountSize);
  for (const std::string& name : names) bytes += AccountRecordBytes(name, balance);
  if (!boardfiles::WriteHostFile(BoardPath(board, "VORTAN.DAT"), bytes)) {
    Fail("cannot write VORTAN.DAT");
  }
}

bool StoredBalance(const Board& board, std::string_view name, int32_t& balance) {
  const std::string bytes = boardfiles::ReadHostFile(BoardPath(board, "VORTAN.DAT"));
  const std::string key = NameKey(name);
  // The bound is checked for a whole record, so a shorter piece at the end of the file is not
  // read.
  for (std::size_t at = 0; at + kAccountSize <= bytes.size(); at += kAccountSize) {
    // The length byte comes from the file and can be up to 255; holding it to 30 keeps the date
    // fields out of the name.
    const std::size_t length = static_cast<uint8_t>(bytes[at]) > 30 ? 30 : static_cast<uint8_t>(bytes[at]);
    // Both sides go through NameKey, so "Caller 1" finds the record of "CALLER 1". The first match
    // wins, and without one `balance` is left as it was.
    if (NameKey(std::string_view(bytes).substr(at + 1, length)) != key) continue;
    uint32_t b = 0;
    // Starts with the highest byte, at offset 50, so that the one at 47 ends up lowest, the
    // reverse of how AccountRecordBytes writes them.
    for (int i = 3; i >= 0; --i) b = (b << 8) | static_cast<uint8_t>(bytes[at + kBalanceOffset + i]);
    balance = static_cast<int32_t>(b);
    return true;
  }
  return false;
}

std::string DoorProgram() { return ProgramBesideThis("vortan"); }

void OpenCallerLine(CallerLine line, int& callerEnd, int& doorEnd) {
  if (line == CallerLine::kSocket) {
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) Fail("no socketpair");
    doorEnd = pair[0];
    callerEnd = pair[1];
    return;
  }
  // The caller holds the pty's master and the door its slave. O_NOCTTY keeps either from becoming
  // the controlling terminal of the benchmark.
  callerEnd = posix_openpt(O_RDWR | O_NOCTTY);
  if (callerEnd < 0 || grantpt(callerEnd) != 0 || unlockpt(callerEnd) != 0) Fail("no pty");
  const char* name = ptsname(callerEnd);
  doorEnd = name == nullptr ? -1 : open(name, O_RDWR | O_NOCTTY);
  if (doorEnd < 0) Fail("cannot open the pty's slave");
  termios settings{};
  if (tcgetattr(doorEnd, &settings) == 0) {
    // Without raw mode the terminal layer would echo keys back, turn "\r" into "\n" and hold input
    // until a line is complete, so a single key such as "1" would not reach the door.
    cfmakeraw(&settings);
    tcsetattr(doorEnd, TCSANOW, &settings);
  }
}

Door StartDoor(const Board& board, int node, const std::vector<std::string>& switches) {
  return StartDoorOn(board, node, switches, CallerLine::kSocket);
}

Door StartDoorOn(const Board& board, int node, const std::vector<std::string>& switches, CallerLine line) {
  int pair[2];
  // From here on pair[0] is the door's end and pair[1] the caller's, for both kinds of line.
  OpenCallerLine(line, pair[1], pair[0]);
  const std::string program = DoorProgram();
  std::vector<std::string> args = {program, "/DAT=" + NodeDrivePath(node) + "SFDOORS.DAT"};
  args.insert(args.end(), switches.begin(), switches.end());
  const std::string console = BoardPath(board, NodeDir(node) + "/CONSOLE.TXT");

  const pid_t pid = fork();
  if (pid < 0) Fail("cannot fork");
  if (pid == 0) {
    // A copy of the caller's end kept in the door itself would hold the line open after the
    // benchmark closes its own, and the door would not see the hang-up.
    close(pair[1]);
    if (chdir(board.root.c_str()) != 0) _exit(127);
    setenv("VORTAN_DRIVE_C", board.root.c_str(), 1);
    // The door's end stays open across exec under the same number, so the number is all the door
    // needs to be told.
    setenv("VORTAN_COM1", ("fd:" + std::to_string(pair[0])).c_str(), 1);
    setenv("VORTAN_CONSOLE", "none", 1);
    unsetenv("DEBUG");
    unsetenv("RK");
    unsetenv("SFPATH");
    const int in = open("/dev/null", O_RDONLY);
    // Standard output and error share this one file. It is opened for appending, so a second run
    // on the same node adds to the first one's text.
    const int out = open(console.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (in < 0 || out < 0) _exit(127);
    dup2(in, 0);
    dup2(out, 1);
    dup2(out, 2);
    // BENCH_DOOR_WRAPPER (words apart by spaces) runs the door under a
    // profiler or a tracer, for a look at where its time goes.
    std::vector<std::string> wrapper;
    if (const char* words = std::getenv("BENCH_DOOR_WRAPPER")) {
      std::istringstream split(words);
      for (std::string word; split >> word;) wrapper.push_back(word);
    }
    // The wrapper's words go in front, so argv[0] is then the wrapper, looked up on PATH, and the
    // pid the parent keeps is the wrapper's process.
    args.insert(args.begin(), wrapper.begin(), wrapper.end());
    std::vector<char*> argv;
    // These pointers lead into the strings of `args`, which must not change between here and the
    // exec.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (wrapper.empty()) {
      execv(program.c_str(), argv.data());
    } else {
      execvp(argv[0], argv.data());
    }
    // Must be _exit: exit would run the handlers inherited from the parent, and KillStartedDoors
    // would then kill the doors started earlier.
    _exit(127);
  }
  // The parent gives up its copy of the door's end; while it held one, the door's exit would not
  // show as the end of the line.
  close(pair[0]);
  // The static makes the registration happen once, at the first door started, however many follow.
  static const bool killedAtExit = std::atexit(KillStartedDoors) == 0;
  (void)killedAtExit;
  StartedDoors.insert(pid);
  Door door;
  door.pid = pid;
  door.line = pair[1];
  return door;
}

// Gives the index of the text that comes earliest in the unread bytes, not the first in the list;
// at the same place the earlier listed one wins. -1 means the time ran out or the line ended
// first.
int WaitFor(Door& door, std::initializer_list<std::string_view> texts, double timeoutSeconds) {
  const double deadline = Now() + timeoutSeconds;
  for (;;) {
    std::size_t bestAt = std::string::npos;
    int best = -1;
    int index = 0;
    for (std::string_view text : texts) {
      // The search starts again from `taken` after every read, so a text that arrives split over
      // two reads is still found.
      const std::size_t at = door.received.find(text, door.taken);
      if (at != std::string::npos && (bestAt == std::string::npos || at < bestAt)) {
        bestAt = at;
        best = index;
      }
      ++index;
    }
    if (best >= 0) {
      // Moves past the match, so the next wait can't find the same text again: the 14 bytes of
      // "Enter Option: " found at 200 leave `taken` at 214. Anything before the match is skipped
      // too.
      door.taken = bestAt + std::data(texts)[best].size();
      return best;
    }
    // Tested only after the search, so a text that came in just before the door closed its line
    // still counts.
    if (door.ended || Now() >= deadline) return -1;
    ReadNewBytes(door, RemainingMs(deadline));
  }
}

bool WaitFor(Door& door, std::string_view text, double timeoutSeconds) {
  return WaitFor(door, {text}, timeoutSeconds) == 0;
}

bool WaitForAnyByte(Door& door, double timeoutSeconds) {
  const double deadline = Now() + timeoutSeconds;
  // Only growth counts, so bytes already received but not yet taken don't satisfy the wait.
  // `taken` stays put, and a later WaitFor can still match the new bytes.
  const std::size_t had = door.received.size();
  while (door.received.size() == had) {
    if (door.ended || Now() >= deadline) return false;
    ReadNewBytes(door, RemainingMs(deadline));
  }
  return true;
}

void Type(Door& door, std::string_view keys) {
  while (!keys.empty()) {
    const ssize_t put = write(door.line, keys.data(), keys.size());
    if (put <= 0) {
      if (put < 0 && errno == EINTR) continue;
      return;
    }
    // A write may accept only part of the keys; the rest goes in the next round.
    keys.remove_prefix(static_cast<std::size_t>(put));
  }
}

std::string Received(const Door& door, std::size_t from, std::size_t to) {
  // Offsets count from the first byte the door sent, and the byte at `to` is left out.
  return door.received.substr(from, to - from);
}


namespace {

// A field of /proc/PID/status or /proc/PID/sched ("name ... : value"), or
// -1 when there is none.
double ProcField(pid_t pid, std::string_view file, std::string_view name) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + std::string(file));
  std::string line;
  while (std::getline(in, line)) {
    // The name must open the line, so "voluntary_ctxt_switches" does not pick up the
    // "nonvoluntary_ctxt_switches" line.
    if (line.rfind(name, 0) != 0) continue;
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    return std::strtod(line.c_str() + colon + 1, nullptr);
  }
  return -1;
}

// utime + stime (fields 14 and 15 of /proc/PID/stat), in clock ticks.
double TickCpuSeconds(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The second field is the program's name in parentheses and may itself hold blanks or a ")", so
  // fields are counted from the last ")".
  const std::size_t close = text.rfind(')');
  if (close == std::string::npos) return -1;
  std::size_t at = close + 2;
  // `at` starts at field 3, two bytes after the ")", and eleven steps of one blank each bring it
  // to field 14.
  for (int field = 3; field < 14; ++field) {
    at = text.find(' ', at);
    if (at == std::string::npos) return -1;
    ++at;
  }
  char* end = nullptr;
  const unsigned long long user = std::strtoull(text.c_str() + at, &end, 10);
  // The first conversion leaves `end` just behind field 14, and strtoull skips the blank before
  // field 15.
  const unsigned long long system = std::strtoull(end, nullptr, 10);
  return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

}  // namespace

double CpuSeconds(pid_t pid) {
  // The scheduler's own count (milliseconds, to the nanosecond) where the
  // kernel shows it; otherwise the 10 ms ticks of /proc/PID/stat.
  const double ms = ProcField(pid, "sched", "se.sum_exec_runtime");
  if (ms >= 0) return ms / 1000;
  return TickCpuSeconds(pid);
}

long PeakResidentKiB(const Door& door) {
  // The kernel gives this line in kB. Ask before FinishDoor: once the door is reaped its /proc
  // entry is gone and the result is -1.
  return static_cast<long>(ProcField(door.pid, "status", "VmHWM"));
}

long WakeUps(pid_t pid) {
  // A running count since the process started, so a rate needs two readings and their difference.
  return static_cast<long>(ProcField(pid, "status", "voluntary_ctxt_switches"));
}

// Returns the door's exit code, or -1 if it was ended by a signal or had to be killed at the
// deadline. Either way the process is reaped and the line closed.
int FinishDoor(Door& door, bool hangUp, double timeoutSeconds) {
  if (hangUp && door.line >= 0) {
    close(door.line);
    door.line = -1;
  }
  // Sleeps on the door's end (a pidfd) and, while it is open, its line,
  // which is drained so that a door still sending is not held up.
  const int ending = static_cast<int>(syscall(SYS_pidfd_open, door.pid, 0));
  if (ending < 0) Fail("no pidfd for the door");
  const double deadline = Now() + timeoutSeconds;
  int status = 0;
  bool finished = false;
  while (!finished && Now() < deadline) {
    // poll passes over a negative descriptor. A line that has ended would otherwise report ready
    // at once every time, and the loop would spin until the door exits.
    pollfd p[2] = {{ending, POLLIN, 0}, {door.ended ? -1 : door.line, POLLIN, 0}};
    poll(p, 2, RemainingMs(deadline));
    // Any event counts, a hang-up as well as data, so that ReadNewBytes can note the end of the
    // line; poll has already waited, hence the timeout of 0.
    if (p[1].revents != 0) ReadNewBytes(door, 0);
    finished = waitpid(door.pid, &status, WNOHANG) == door.pid;
  }
  close(ending);
  if (!finished) {
    kill(door.pid, SIGKILL);
    waitpid(door.pid, &status, 0);
  }
  // Once reaped, the pid may be given to another process, so it must leave the set before
  // KillStartedDoors can run.
  StartedDoors.erase(door.pid);
  if (door.line >= 0) close(door.line);
  door.line = -1;
  if (!finished) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void KillStartedDoors() {
  for (pid_t pid : StartedDoors) {
    kill(pid, SIGKILL);
    // Waits until each killed door is really gone, so none is left as a zombie or still writing to
    // the board's files.
    waitpid(pid, nullptr, 0);
  }
  StartedDoors.clear();
}

}  // namespace bench
