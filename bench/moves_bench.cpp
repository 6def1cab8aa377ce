// Moves of minutes per second with 1, 4 and 16 doors moving at once, all on
// one account and each on its own, through the whole door: each caller
// deposits 2 minutes, withdraws 1, deposits 1 and withdraws 2, again and
// again, for a window (5 seconds unless the first argument says
// otherwise), then quits. Three runs of each; the figure is the median.
// With 16 doors on one account, a move's 99th percentile and its slowest
// are set beside the median move of one door alone.
//
// Checks after every run: the stored balance of each account is its
// starting balance plus every move the door accepted (a difference is a
// lost update), VORTAN.DAT holds whole records, and line 16 of each node's
// door file holds the seconds that node's moves returned to the board.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.h"
#include "boardfiles/door_file.h"
#include "boardfiles/host_files.h"
#include "caller_moves.h"
#include "door_process.h"

namespace {

constexpr int kRuns = 3;
constexpr int kOtherAccounts = 1000;
constexpr int32_t kStartBalance = 100;
constexpr double kSlowestMoveSeconds = 0.2;

std::string SharedName() { return "SHARED CALLER"; }
std::string OwnName(int node) { return "CALLER " + std::to_string(node); }

struct RunResult {
  double movesPerSecond = 0;
  std::vector<double> latencies;
  int64_t lostMinutes = 0;  // |expected - stored| summed over the accounts
  int refused = 0;
  bool filesCheck = true;
};

RunResult RunOnce(int doors, bool oneAccount, double window) {
  bench::Board board = bench::MakeBoard("vortanmoves");
  std::vector<std::string> names;
  for (int i = 1; i <= kOtherAccounts; ++i) names.push_back("OTHER CALLER " + std::to_string(i));
  if (oneAccount) {
    names.push_back(SharedName());
  } else {
    for (int node = 1; node <= doors; ++node) names.push_back(OwnName(node));
  }
  bench::WriteAccounts(board, names, kStartBalance);

  std::vector<bench::Door> started;
  for (int node = 1; node <= doors; ++node) {
    bench::AddNode(board, node, bench::RemoteCaller(oneAccount ? SharedName() : OwnName(node), node));
    started.push_back(bench::StartDoor(board, node, {"/M=1000000", "/LOG=C:\\VORTAN.LOG"}));
  }
  for (bench::Door& door : started) {
    if (!bench::WaitFor(door, "Enter Option: ", 60)) bench::Fail("no menu prompt from a door");
  }

  std::vector<bench::MovesTally> tallies(static_cast<std::size_t>(doors));
  const double start = bench::Now();
  const double until = start + window;
  std::vector<std::thread> callers;
  for (int i = 0; i < doors; ++i) {
    callers.emplace_back(bench::MoveUntil, std::ref(started[i]), until, std::ref(tallies[i]));
  }
  for (std::thread& caller : callers) caller.join();

  RunResult result;
  double end = start;
  int moves = 0;
  for (int i = 0; i < doors; ++i) {
    const bench::MovesTally& t = tallies[static_cast<std::size_t>(i)];
    if (!t.failure.empty()) bench::Fail("door " + std::to_string(i + 1) + ": " + t.failure);
    if (bench::FinishDoor(started[static_cast<std::size_t>(i)], false) != 0) {
      bench::Fail("a door did not end with 0");
    }
    if (t.finishedAt > end) end = t.finishedAt;
    moves += t.moves;
    result.refused += t.refused;
    result.latencies.insert(result.latencies.end(), t.latencies.begin(), t.latencies.end());
    // What the account gained, the board's time lost, and the other way.
    int64_t seconds = 0;
    if (!boardfiles::ExtraSecondsOf(bench::NodeDoorFile(board, i + 1), seconds) ||
        seconds != -t.net * 60) {
      result.filesCheck = false;
    }
  }
  result.movesPerSecond = moves / (end - start);

  const auto storedOff = [&](const std::string& name, int64_t expected) {
    int32_t stored = 0;
    if (!bench::StoredBalance(board, name, stored)) {
      result.filesCheck = false;
      return;
    }
    result.lostMinutes += std::llabs(expected - stored);
  };
  if (oneAccount) {
    int64_t net = 0;
    for (const bench::MovesTally& t : tallies) net += t.net;
    storedOff(SharedName(), kStartBalance + net);
  } else {
    for (int i = 0; i < doors; ++i) {
      const bench::MovesTally& t = tallies[static_cast<std::size_t>(i)];
      storedOff(OwnName(i + 1), kStartBalance + t.net);
    }
  }
  const std::string accounts = boardfiles::ReadHostFile(bench::BoardPath(board, "VORTAN.DAT"));
  if (accounts.size() % 51 != 0 || accounts.size() / 51 != names.size()) result.filesCheck = false;
  bench::RemoveBoard(board);
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  const double window = argc > 1 ? std::atof(argv[1]) : 5;
  if (window <= 0) bench::Fail("the window must be a number of seconds");
  RunOnce(1, true, 0.5);  // warms the page cache and the program

  double singleRate = 0;
  double singleMedian = 0;  // seconds a move takes with one door alone
  for (bool oneAccount : {true, false}) {
    for (int doors : {1, 4, 16}) {
      if (doors == 1 && !oneAccount) continue;  // one door: one account either way
      std::vector<double> rates, latencies;
      int64_t lost = 0;
      int refused = 0;
      bool filesCheck = true;
      for (int run = 0; run < kRuns; ++run) {
        const RunResult r = RunOnce(doors, oneAccount, window);
        rates.push_back(r.movesPerSecond);
        latencies.insert(latencies.end(), r.latencies.begin(), r.latencies.end());
        lost += r.lostMinutes;
        refused += r.refused;
        filesCheck = filesCheck && r.filesCheck;
      }
      const double rate = bench::Median(rates);
      if (doors == 1) singleRate = rate;
      std::string what = std::to_string(doors) + (doors == 1 ? " door" : " doors") +
                         (doors == 1 ? "" : oneAccount ? " on one account" : " on separate accounts");
      const bool sound = lost == 0 && filesCheck;
      bench::PrintRow({"moves, " + what,
                       bench::Number(rate, 1) + " moves/s; lost " + std::to_string(lost) + ", refused " +
                           std::to_string(refused) + ", balances " + (filesCheck ? "check" : "DO NOT CHECK"),
                       doors == 1 ? "-" : "1 door " + bench::Number(singleRate, 1) + " moves/s",
                       doors == 1 ? "-" : bench::Number(rate / singleRate, 2) + " x",
                       "0 lost, balances check", bench::Verdict(sound)});
      std::sort(latencies.begin(), latencies.end());
      const double slowest = latencies.empty() ? 0 : latencies.back();
      const double p95 = latencies.empty() ? 0 : latencies[latencies.size() * 95 / 100];
      const double p99 = latencies.empty() ? 0 : latencies[latencies.size() * 99 / 100];
      const double median = bench::Median(latencies);
      if (doors == 1) singleMedian = median;
      if (doors == 16 && oneAccount) {
        const bool met = p99 <= 5 * singleMedian && slowest <= kSlowestMoveSeconds && lost == 0 &&
                         refused == 0 && filesCheck;
        bench::PrintRow({"moves, 16 doors on one account: a move's 99th percentile and slowest",
                         bench::Duration(p99) + ", slowest " + bench::Duration(slowest) + "; lost " +
                             std::to_string(lost) + ", refused " + std::to_string(refused) + " (" +
                             std::to_string(std::thread::hardware_concurrency()) + " CPUs)",
                         "1 door: median move " + bench::Duration(singleMedian),
                         bench::Number(singleMedian > 0 ? p99 / singleMedian : 0, 2) + " x",
                         "<= 5 x, slowest <= 200 ms, 0 lost, 0 refused", bench::Verdict(met)});
      }
      const auto slow = std::count_if(latencies.begin(), latencies.end(), [](double l) { return l > 0.1; });
      bench::PrintNote("moves, " + what + ": a move takes " + bench::Duration(median) +
                       " (median), " + bench::Duration(p95) + " (95th percentile), " +
                       bench::Duration(p99) + " (99th percentile), " +
                       bench::Duration(slowest) + " (slowest); " + std::to_string(slow) + " of " +
                       std::to_string(latencies.size()) + " moves over 100 ms");
    }
  }
  bench::PrintNote("moves: deposit 2, withdraw 1, deposit 1, withdraw 2, repeated for " + bench::Number(window, 1) +
                   " s a run, median of " + std::to_string(kRuns) +
                   " runs; lost counts the minutes by which a stored balance is off the accepted moves");
  return 0;
}
