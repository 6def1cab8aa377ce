// Many telnet callers on one host: vortan-board serve on 127.0.0.1 with a
// node for each of 255 callers (every node number a door file can hold),
// each caller a thread that logs on, makes one move every 2 seconds for
// three minutes (deposit 2, withdraw 2, ...), on an account of its own or,
// for every fourth caller, on one account they share, then sits at the
// menu prompt while the doors' CPU time is taken, and quits.
//
//   many_callers_bench [MOVE SECONDS [IDLE SECONDS [CALLERS]]]   (180 30 255)
//
// Figures: callers served to the goodbye, moves lost (the stored balances
// against the moves the doors accepted) and refused ("The bank is busy"),
// the 99th percentile of a move (the menu key to the next menu prompt),
// the doors' CPU per caller idle at the prompt (the scheduler's count, over
// the idle window) and each door's peak resident memory (VmHWM, just
// before the caller quits).
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.h"
#include "board/board_layout.h"
#include "boardfiles/host_files.h"
#include "door_process.h"
#include "support/telnet_caller.h"

namespace {

constexpr int kOtherAccounts = 1000;
constexpr int32_t kStartBalance = 100;
constexpr double kMovePeriod = 2.0;
// The limit applies to one wait at a time, so a move that waits for two answers can take up to
// twice this before it fails.
constexpr double kWaitSeconds = 60;  // for any one answer of the door
constexpr std::string_view kBusy = "The bank is busy";
constexpr std::string_view kPrompt = "Enter Option: ";
constexpr std::string_view kGoodbye = "Thank you for calling - goodbye!\r\n";

// The names serve both as what a caller types at log-on and as the key for the stored balance
// afterwards, so the accounts written, the log-on and the check all take them from these two
// functions.
std::string SharedName() { return "SHARED CALLER"; }
std::string OwnName(int index) { return "CALLER " + std::to_string(index + 1); }
// Callers 0, 4, 8 and so on share: with 255 callers that is 64 on the shared account and 191 on
// accounts of their own.
bool Shares(int index) { return index % 4 == 0; }

// Each tally is written by its own caller thread alone and read by main after the join, so it
// needs no lock.
struct CallerTally {
  bool atMenu = false;
  bool served = false;
  int moves = 0;
  int refused = 0;
  // The signed sum of the moves that were not refused; the starting balance plus this is what the
  // account must hold at the end.
  int64_t net = 0;
  std::vector<double> latencies;
  // Empty means nothing went wrong so far; the goodbye is tried only while it is empty.
  std::string failure;
};

// What every caller thread shares: when the moves start and end, and when
// the idle window is over.
struct Schedule {
  // Counts the callers that are through with logging on, whether or not they reached the menu, so
  // that one failed log-on does not hold main until its deadline.
  std::atomic<int> atMenu{0};
  std::atomic<bool> go{false};
  // Plain doubles, safe to share only because main sets both before it stores `go` and the callers
  // read them after they have seen `go` true.
  double start = 0;
  double movesEnd = 0;
  std::atomic<bool> quit{false};
};

// A time already past returns at once, so a caller that has fallen behind catches up without a
// pause.
void SleepUntil(double when) {
  const double left = when - bench::Now();
  if (left > 0) std::this_thread::sleep_for(std::chrono::duration<double>(left));
}

// One caller from connection to hang-up. It meets main at two gates: it reports in through
// `atMenu` and waits for `go`, then, its moves done, waits for `quit` while main measures the idle
// doors.
void RunCaller(int port, int index, int callers, Schedule& schedule, CallerTally& tally) {
  TelnetCaller line;
  std::string part;
  const std::string name = Shares(index) ? SharedName() : OwnName(index);
  if (!ConnectCaller(line, port)) {
    tally.failure = "no connection";
  } else if (!ReadUntil(line, "What is your name? ", part, kWaitSeconds)) {
    tally.failure = "no name asked";
  } else {
    TypeAsCaller(line, name + "\r\n");
    if (!ReadUntil(line, kPrompt, part, kWaitSeconds)) tally.failure = "no menu: " + part;
  }
  // The tally is settled before the count goes up, and the count goes up on failure too; a caller
  // without a menu still waits for `go` before it leaves.
  tally.atMenu = tally.failure.empty();
  ++schedule.atMenu;
  while (!schedule.go) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (!tally.atMenu) {
    CloseCaller(line);
    return;
  }
  // The callers' moves spread evenly over each period.
  double next = schedule.start + kMovePeriod * index / callers;
  // The schedule, not the clock, decides how many moves are made: `next` grows by a fixed period
  // however long a move took. With 255 callers and 180 seconds, caller 51 starts 0.4 s in and
  // makes its 90th and last move at 178.4 s; a slow door makes moves late, not fewer.
  for (int move = 0; next < schedule.movesEnd; ++move, next += kMovePeriod) {
    SleepUntil(next);
    // The turn follows the attempts, not the accepted moves: after a refused deposit the next
    // attempt is still a withdrawal, and `net` may then fall below zero.
    const bool deposit = move % 2 == 0;
    const double start = bench::Now();
    TypeAsCaller(line, deposit ? "1" : "2");
    if (!ReadUntil(line, ") : ", part, kWaitSeconds)) {
      tally.failure = "no amount asked: " + part;
      break;
    }
    TypeAsCaller(line, "2\r\n");
    if (!ReadUntil(line, kPrompt, part, kWaitSeconds)) {
      tally.failure = "the move did not end at the menu: " + part;
      break;
    }
    // Refused moves are timed as well; a move that got no answer has left the loop and adds no
    // time.
    tally.latencies.push_back(bench::Now() - start);
    // A refusal also ends at the menu prompt, so only the text that came before the prompt tells
    // it from an accepted move.
    if (part.find(kBusy) != std::string::npos) {
      ++tally.refused;
    } else {
      ++tally.moves;
      tally.net += deposit ? 2 : -2;
    }
  }
  while (!schedule.quit) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // A caller whose move failed has also waited for `quit` with its line open, but skips the
  // goodbye and only closes.
  if (tally.failure.empty()) {
    TypeAsCaller(line, "q");
    if (!ReadUntil(line, kGoodbye, part, kWaitSeconds)) {
      tally.failure = "no goodbye: " + part;
    } else {
      // The goodbye text alone does not count as served; the line must also end within the time
      // limit.
      tally.served = WaitForEnd(line, kWaitSeconds);
      if (!tally.served) tally.failure = "the line stayed up after the goodbye";
    }
  }
  CloseCaller(line);
}

// vortan-board serve on the board; its output is drained into `report`.
struct Service {
  pid_t pid = -1;
  std::atomic<int> port{-1};  // -1 until the first line came; 0 for none
  std::thread drain;
  std::string report;
};

// Starts the service and returns once its port is known. The drain thread holds a reference to
// `service`, so that object must stay in place until StopService has joined the thread.
void StartService(Service& service, const std::string& root) {
  int out[2];
  if (pipe(out) != 0) bench::Fail("no pipe");
  const std::string program = bench::ProgramBesideThis("vortan-board");
  service.pid = fork();
  if (service.pid < 0) bench::Fail("cannot fork");
  if (service.pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    // Port 0 is passed here, and the port the callers connect to is read back from the first line
    // the service prints.
    execl(program.c_str(), program.c_str(), "serve", root.c_str(), "--port", "0", "--minutes", "300",
          static_cast<char*>(nullptr));
    _exit(127);
  }
  // The parent must drop its own write end, or the drain thread's read would never see the end of
  // the output.
  close(out[1]);
  std::atomic<int>& port = service.port;
  // Reading goes on after the port is known, because a full pipe would block the service in its
  // next write. The thread owns the read end and closes it.
  service.drain = std::thread([&service, &port, fd = out[0]] {
    char buffer[4096];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) {
      service.report.append(buffer, static_cast<std::size_t>(n));
      // The port is parsed only once a whole line is there; a read that stopped in the middle of
      // the digits would otherwise give a wrong, shorter number.
      if (port < 0 && service.report.find('\n') != std::string::npos) {
        int p = 0;
        port = std::sscanf(service.report.c_str(), "vortan-board: serving telnet callers on 127.0.0.1:%d",
                           &p) == 1 ? p : 0;
      }
    }
    close(fd);
    // Output that ended without a line, as when the program could not be started, must still
    // release the loop below, which waits for the port to leave -1.
    if (port < 0) port = 0;
  });
  while (port < 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (port == 0) bench::Fail("vortan-board serve did not start");
}

// The join comes after the service has ended, since the drain thread runs until the pipe's write
// ends are closed. Death by the signal itself counts as a failure: the service has to take SIGTERM
// and exit with 0.
void StopService(Service& service) {
  kill(service.pid, SIGTERM);
  int status = 0;
  waitpid(service.pid, &status, 0);
  service.drain.join();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) bench::Fail("vortan-board serve did not stop with 0");
}

void LayOutBoard(const std::string& root, int callers) {
  const std::string program = bench::ProgramBesideThis("vortan-board");
  const pid_t pid = fork();
  if (pid < 0) bench::Fail("cannot fork");
  if (pid == 0) {
    const int nothing = open("/dev/null", O_WRONLY);
    dup2(nothing, STDOUT_FILENO);
    // The temporary string behind the node count lives until the end of the full expression, which
    // is long enough for execl to use its pointer.
    execl(program.c_str(), program.c_str(), "init", root.c_str(), "--nodes",
          std::to_string(callers).c_str(), "--switches", "/M=100000", static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) bench::Fail("vortan-board init failed");
}

// The doors running on the board: the door program with the board's door
// directory as its current directory.
std::vector<pid_t> DoorsOn(const std::string& root) {
  std::error_code error;
  // The links under /proc give resolved paths, so both sides must be resolved before they are
  // compared; a symlink in the temporary path would otherwise hide every door.
  const std::filesystem::path door = std::filesystem::canonical(bench::DoorProgram(), error);
  const std::filesystem::path directory = std::filesystem::canonical(board::DoorDirectory(root), error);
  std::vector<pid_t> doors;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    // A process may end between the listing and the reading of its links; the error is taken here
    // and the empty path matches no door.
    std::error_code gone;
    if (std::filesystem::read_symlink(entry.path() / "exe", gone) == door &&
        std::filesystem::read_symlink(entry.path() / "cwd", gone) == directory) {
      doors.push_back(static_cast<pid_t>(std::stol(name)));
    }
  }
  return doors;
}

// The values must be sorted in rising order already. Of 200 values the 99th percentile is index
// 198, the second largest; the bound keeps a percent of 100 on the last one.
double Percentile(const std::vector<double>& sorted, int percent) {
  return sorted.empty() ? 0 : sorted[std::min(sorted.size() - 1, sorted.size() * percent / 100)];
}

}  // namespace

int main(int argc, char** argv) {
  const double moveSeconds = argc > 1 ? std::atof(argv[1]) : 180;
  const double idleSeconds = argc > 2 ? std::atof(argv[2]) : 30;
  const int callers = argc > 3 ? std::atoi(argv[3]) : board::kMaxNodes;
  // Text that is not a number comes out of atof and atoi as 0 and is turned away here too.
  if (moveSeconds <= 0 || idleSeconds <= 0 || callers < 1 || callers > board::kMaxNodes) {
    bench::Fail("usage: many_callers_bench [MOVE SECONDS [IDLE SECONDS [CALLERS (1-255)]]]");
  }
  // The board sits one level below the temporary directory, which is why the clean-up at the end
  // removes the parent of `root`.
  const std::string root = boardfiles::MakeTempDirectory("vortan-many-") + "/board";
  LayOutBoard(root, callers);
  const bench::Board accounts{board::DoorDirectory(root)};
  std::vector<std::string> names;
  for (int i = 1; i <= kOtherAccounts; ++i) names.push_back("OTHER CALLER " + std::to_string(i));
  for (int i = 0; i < callers; ++i) {
    if (!Shares(i)) names.push_back(OwnName(i));
  }
  names.push_back(SharedName());
  // The accounts go in after the board is laid out and before the service starts, so no door runs
  // while the file is written.
  bench::WriteAccounts(accounts, names, kStartBalance);

  Service service;
  StartService(service, root);
  Schedule schedule;
  // Sized once and not changed afterwards, because the caller threads hold references to its
  // elements.
  std::vector<CallerTally> tallies(static_cast<std::size_t>(callers));
  std::vector<std::thread> threads;
  for (int i = 0; i < callers; ++i) {
    threads.emplace_back(RunCaller, service.port.load(), i, callers, std::ref(schedule), std::ref(tallies[i]));
  }
  const double logOnDeadline = bench::Now() + 120;
  while (schedule.atMenu < callers && bench::Now() < logOnDeadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // Taken while the callers hold their doors at the menu. A door that comes up later is not in the
  // list, and the rows that compare their count with `callers` then miss their target.
  const std::vector<pid_t> doors = DoorsOn(root);
  // One second ahead, so that the callers, which look at `go` every 10 ms, are all awake before
  // the first move is due.
  schedule.start = bench::Now() + 1;
  schedule.movesEnd = schedule.start + moveSeconds;
  schedule.go = true;

  // The idle window begins once the last move has had its time to end.
  SleepUntil(schedule.movesEnd + 2);
  std::map<pid_t, double> cpuBefore;
  for (const pid_t door : doors) cpuBefore[door] = bench::CpuSeconds(door);
  const double idleStart = bench::Now();
  SleepUntil(idleStart + idleSeconds);
  const double idleWindow = bench::Now() - idleStart;
  double idleCpu = 0;
  int measured = 0;
  std::vector<double> peaksMiB;
  for (const pid_t door : doors) {
    const double after = bench::CpuSeconds(door);
    // A door counts only when both readings succeeded, so the sum and the number it is divided by
    // cover the same doors.
    if (after >= 0 && cpuBefore[door] >= 0) {
      idleCpu += after - cpuBefore[door];
      ++measured;
    }
    // Only a carrier for the process id that PeakResidentKiB looks up; this door was not started
    // through bench::StartDoor and is not finished through it.
    bench::Door view;
    view.pid = door;
    const long peak = bench::PeakResidentKiB(view);
    if (peak > 0) peaksMiB.push_back(static_cast<double>(peak) / 1024);
  }
  // Set only after the peaks are read, since a door that has ended has no memory figure left to
  // read.
  schedule.quit = true;
  for (std::thread& thread : threads) thread.join();
  StopService(service);

  int served = 0;
  int moves = 0;
  int refused = 0;
  int64_t sharedNet = 0;
  int64_t lost = 0;
  std::vector<double> latencies;
  std::string firstFailure;
  for (int i = 0; i < callers; ++i) {
    const CallerTally& t = tallies[static_cast<std::size_t>(i)];
    served += t.served ? 1 : 0;
    moves += t.moves;
    refused += t.refused;
    latencies.insert(latencies.end(), t.latencies.begin(), t.latencies.end());
    if (firstFailure.empty() && !t.failure.empty()) firstFailure = OwnName(i) + ": " + t.failure;
    // The shared balance cannot be split by caller, so these nets are summed and checked once
    // after the loop.
    if (Shares(i)) {
      sharedNet += t.net;
      continue;
    }
    int32_t stored = 0;
    if (!bench::StoredBalance(accounts, OwnName(i), stored)) {
      lost += 1;
    } else {
      // The absolute value keeps a surplus on one account from hiding a shortfall on another. It
      // counts by amount: one missing deposit of 2 adds 2.
      lost += std::llabs(kStartBalance + t.net - stored);
    }
  }
  int32_t shared = 0;
  if (!bench::StoredBalance(accounts, SharedName(), shared)) {
    lost += 1;
  } else {
    lost += std::llabs(kStartBalance + sharedNet - shared);
  }
  const std::string stored = boardfiles::ReadHostFile(board::AccountFile(root));
  // The file must hold exactly 51 bytes for each account written: 1,000 others, 191 own and 1
  // shared make 1,192 accounts and 60,792 bytes with 255 callers.
  const bool whole = stored.size() == names.size() * 51;
  boardfiles::RemoveTree(std::filesystem::path(root).parent_path().string());

  // Percentile and the largest-value lookups by back() below both depend on this order.
  std::sort(latencies.begin(), latencies.end());
  std::sort(peaksMiB.begin(), peaksMiB.end());
  const std::string what = std::to_string(callers) + " telnet callers, a move each every 2 s for " +
                           bench::Number(moveSeconds) + " s";
  bench::PrintRow({what + ": served, lost, refused",
                   std::to_string(served) + " of " + std::to_string(callers) + " served; " +
                       std::to_string(moves) + " moves, lost " + std::to_string(lost) + ", refused " +
                       std::to_string(refused) + (whole ? "" : ", VORTAN.DAT NOT WHOLE"),
                   "-", "-", "every caller served, 0 lost, 0 refused",
                   bench::Verdict(served == callers && lost == 0 && refused == 0 && whole)});
  const double p99 = Percentile(latencies, 99);
  // Percentile gives 0 for an empty list, which would pass the limit, so a run without a single
  // timed move is ruled out first.
  bench::PrintRow({what + ": a move's 99th percentile", bench::Duration(p99), "-", "-", "<= 50 ms",
                   bench::Verdict(!latencies.empty() && p99 <= 0.05)});
  // CPU seconds per door and per second of the window: 0.51 s over 255 doors and 30 s is about
  // 0.000067, or 0.0067 % of a core. With no door measured it is -1, which the verdict rejects.
  const double perCaller = measured > 0 ? idleCpu / measured / idleWindow : -1;
  bench::PrintRow({std::to_string(measured) + " doors idle at the prompt, " + bench::Number(idleSeconds) +
                       " s: CPU per caller",
                   bench::Number(perCaller * 100, 4) + " % of a core", "-", "-", "<= 0.01 % of a core",
                   bench::Verdict(measured == callers && perCaller >= 0 && perCaller <= 0.0001)});
  const double peak = peaksMiB.empty() ? 0 : peaksMiB.back();
  bench::PrintRow({std::to_string(peaksMiB.size()) + " doors: peak resident memory of each",
                   bench::Number(peak, 2) + " MiB (largest)", "-", "-", "<= 4 MiB",
                   bench::Verdict(peaksMiB.size() == static_cast<std::size_t>(callers) && peak <= 4)});
  bench::PrintNote(what + ": a move takes " + bench::Duration(Percentile(latencies, 50)) + " (median), " +
                   bench::Duration(Percentile(latencies, 95)) + " (95th percentile), " +
                   bench::Duration(p99) + " (99th percentile), " +
                   bench::Duration(latencies.empty() ? 0 : latencies.back()) + " (slowest) of " +
                   std::to_string(latencies.size()) + "; peak resident memory " +
                   bench::Number(Percentile(peaksMiB, 50), 2) + " MiB (median door); every fourth caller on one shared account; " +
                   std::to_string(std::thread::hardware_concurrency()) + " CPUs" +
                   (firstFailure.empty() ? "" : "; first failure: " + firstFailure));
  // A missed target shows only in its row's verdict; the exit code is 0 all the same.
  return 0;
}
