// The system calls of one deposit, from the caller's key to the next menu
// prompt: strace follows the running door through a deposit of 2 minutes
// (after one deposit first, so that nothing is done for the first time),
// and the calls are counted from the read that takes the caller's "1" to
// the last byte the door sends before the trace ends (the prompt's). Runs
// each deposit several times; the figure is the median. The calls are also
// counted by name and split into the line's (its reads and sends, the
// idle wait) and the rest (files, directories, locks, the clock).
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.h"
#include "door_process.h"

namespace {

constexpr int kRuns = 5;
constexpr int kAccounts = 1000;
constexpr int kCallTarget = 150;

// Calls that move bytes on a descriptor (the line's when it is the one
// the key came from), and the waits.
const std::set<std::string> kTransferCalls = {"read", "recvfrom", "recvmsg", "write",
                                              "sendto", "sendmsg", "writev"};
const std::set<std::string> kWaitCalls = {"poll", "ppoll", "select", "pselect6", "epoll_wait",
                                          "epoll_pwait"};

struct Count {
  int total = 0;
  int line = 0;
  std::map<std::string, int> byName;
};

// The name of the call on one line of strace output ("PID name(...") or
// an empty name for anything else (signals, exits, resumptions).
std::string CallName(const std::string& line) {
  std::size_t at = line.find(' ');
  if (at == std::string::npos) return "";
  while (at < line.size() && line[at] == ' ') ++at;
  const std::size_t open = line.find('(', at);
  if (open == std::string::npos) return "";
  const std::string name = line.substr(at, open - at);
  if (name.empty() || name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_") != std::string::npos) {
    return "";
  }
  return name;
}

// The first argument of the call on a line, as written.
std::string FirstArgument(const std::string& line) {
  const std::size_t open = line.find('(');
  const std::size_t end = line.find_first_of(",)", open);
  return open == std::string::npos || end == std::string::npos ? "" : line.substr(open + 1, end - open - 1);
}

bool IsSend(const std::string& name) {
  return name == "write" || name == "sendto" || name == "sendmsg" || name == "writev";
}

bool TakesTheKey(const std::string& name, const std::string& line) {
  return (name == "read" || name == "recvfrom" || name == "recvmsg") &&
         line.find("\"1\"") != std::string::npos;
}

// Counts the calls in the trace from the one that takes the key to the
// last send; false when either is missing.
bool CountDeposit(const std::string& tracePath, Count& count) {
  std::ifstream in(tracePath);
  std::vector<std::string> names;
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    const std::string name = CallName(line);
    if (name.empty()) continue;
    names.push_back(name);
    lines.push_back(line);
  }
  std::size_t first = names.size();
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (TakesTheKey(names[i], lines[i])) {
      first = i;
      break;
    }
  }
  std::size_t last = names.size();
  for (std::size_t i = names.size(); i-- > first;) {
    if (IsSend(names[i])) {
      last = i;
      break;
    }
  }
  if (first == names.size() || last == names.size()) return false;
  const std::string lineFd = FirstArgument(lines[first]);
  for (std::size_t i = first; i <= last; ++i) {
    ++count.total;
    if (kWaitCalls.count(names[i]) != 0 ||
        (kTransferCalls.count(names[i]) != 0 && FirstArgument(lines[i]) == lineFd)) {
      ++count.line;
    }
    ++count.byName[names[i]];
  }
  return true;
}

bool Traced(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("TracerPid:", 0) == 0) return std::stol(line.substr(10)) != 0;
  }
  return false;
}

pid_t StartTrace(pid_t door, const std::string& tracePath) {
  const pid_t pid = fork();
  if (pid < 0) bench::Fail("cannot fork");
  if (pid == 0) {
    const std::string target = std::to_string(door);
    execlp("strace", "strace", "-f", "-qq", "-s", "32", "-o", tracePath.c_str(), "-p",
           target.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  const double deadline = bench::Now() + 10;
  while (!Traced(door)) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) bench::Fail("strace did not start (is it installed?)");
    if (bench::Now() > deadline) bench::Fail("strace did not attach to the door");
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  return pid;
}

void StopTrace(pid_t trace) {
  kill(trace, SIGINT);
  int status = 0;
  waitpid(trace, &status, 0);
}

void Deposit(bench::Door& door) {
  bench::Type(door, "1");
  if (!bench::WaitFor(door, "(ENTER = ", 30)) bench::Fail("no amount question");
  bench::Type(door, "2\r");
  if (!bench::WaitFor(door, "Enter Option: ", 30)) bench::Fail("no menu prompt after the deposit");
}

}  // namespace

int main() {
  bench::Board board = bench::MakeBoard("vortancalls");
  std::vector<std::string> names;
  for (int i = 1; i <= kAccounts; ++i) names.push_back("OTHER CALLER " + std::to_string(i));
  names.push_back("DEPOSITING CALLER");
  bench::WriteAccounts(board, names, 100);
  bench::AddNode(board, 1, bench::RemoteCaller("DEPOSITING CALLER", 1));
  bench::Door door = bench::StartDoor(board, 1, {"/M=1000000", "/LOG=C:\\VORTAN.LOG"});
  if (!bench::WaitFor(door, "Enter Option: ", 30)) bench::Fail("no menu prompt from the door");
  Deposit(door);

  const std::string tracePath = bench::BoardPath(board, "DEPOSIT.TRACE");
  std::vector<double> totals, lineCalls;
  std::vector<Count> counts;
  for (int run = 0; run < kRuns; ++run) {
    std::remove(tracePath.c_str());
    const pid_t trace = StartTrace(door.pid, tracePath);
    Deposit(door);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    StopTrace(trace);
    Count count;
    if (!CountDeposit(tracePath, count)) bench::Fail("the trace does not show the deposit");
    totals.push_back(count.total);
    lineCalls.push_back(count.line);
    counts.push_back(count);
  }
  bench::Type(door, "Q");
  bench::WaitFor(door, "One second please...\r\n", 30);
  bench::FinishDoor(door, false);
  bench::RemoveBoard(board);

  std::sort(counts.begin(), counts.end(), [](const Count& a, const Count& b) { return a.total < b.total; });
  const Count& typical = counts[counts.size() / 2];
  const double total = bench::Median(totals);
  const double line = bench::Median(lineCalls);
  bench::PrintRow({"system calls of one deposit, the key to the next menu (strace)",
                   bench::Number(total) + " calls: " + bench::Number(line) + " on the line, " +
                       bench::Number(total - line) + " else",
                   "-", "-", "<= " + std::to_string(kCallTarget), bench::Verdict(total <= kCallTarget)});
  std::vector<std::pair<int, std::string>> byCount;
  for (const auto& [name, n] : typical.byName) byCount.push_back({n, name});
  std::sort(byCount.rbegin(), byCount.rend());
  std::string list;
  for (const auto& [n, name] : byCount) list += (list.empty() ? "" : ", ") + name + " " + std::to_string(n);
  std::string runs;
  for (const double t : totals) runs += (runs.empty() ? "" : ", ") + bench::Number(t);
  bench::PrintNote("deposit calls, " + std::to_string(kRuns) + " runs: " + runs + "; the median run by name: " +
                   list);
  return 0;
}
