// Listings beside moves: three loops of `vortan-admin list` on a bank of
// 100,000 accounts while four callers move minutes, each on an account of
// its own at the end of the file, for a window (60 seconds unless the
// first argument says otherwise; ten minutes is the long run). The moves
// the door refused ("The bank is busy"), a move's 99th percentile and its
// slowest, beside the listings made and how long one took.
//
// Checks after the run: the stored balance of each caller is its starting
// balance plus every move the door accepted, and every listing ended with
// exit code 0 and listed every account.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.h"
#include "caller_moves.h"
#include "door_process.h"

extern char** environ;

namespace {

constexpr int kAccounts = 100'000;
constexpr int kDoors = 4;
constexpr int kListingLoops = 3;
constexpr int32_t kStartBalance = 100;
constexpr double kSlowestMoveSeconds = 2;

std::string OwnName(int node) { return "MOVING CALLER " + std::to_string(node); }

struct ListingTally {
  int made = 0;                 // listings that ended with 0 and listed every account
  int failed = 0;               // any other end
  std::vector<double> seconds;  // from the start of the program to its end
};

// One `vortan-admin list` of the board's bank, its output read through a
// pipe; true when it ended with 0 and its last line counts every account.
bool ListOnce(const std::string& admin, const std::string& bank) {
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  std::vector<std::string> args = {admin, "--bank", bank, "list"};
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, admin.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  std::string text;
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(out[0], buffer, sizeof buffer);
    if (n > 0) {
      text.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  close(out[0]);
  if (spawned != 0) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  const std::string last = std::to_string(kAccounts + kDoors) + " accounts, ";
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 && text.find(last) != std::string::npos;
}

void ListUntil(const std::string& admin, const std::string& bank, double until, ListingTally& tally) {
  while (bench::Now() < until) {
    const double start = bench::Now();
    const bool listed = ListOnce(admin, bank);
    tally.seconds.push_back(bench::Now() - start);
    (listed ? tally.made : tally.failed) += 1;
  }
}

double Percentile(std::vector<double> values, int percent) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() * static_cast<std::size_t>(percent) / 100];
}

}  // namespace

int main(int argc, char** argv) {
  const double window = argc > 1 ? std::atof(argv[1]) : 60;
  if (window <= 0) bench::Fail("the window must be a number of seconds");
  const std::string admin = bench::ProgramBesideThis("vortan-admin");
  if (access(admin.c_str(), X_OK) != 0) bench::Fail("no vortan-admin beside the benchmark");

  bench::Board board = bench::MakeBoard("vortanlistings");
  std::vector<std::string> names;
  for (int i = 1; i <= kAccounts; ++i) names.push_back("LISTED CALLER " + std::to_string(i));
  for (int node = 1; node <= kDoors; ++node) names.push_back(OwnName(node));
  bench::WriteAccounts(board, names, kStartBalance);

  std::vector<bench::Door> doors;
  for (int node = 1; node <= kDoors; ++node) {
    bench::AddNode(board, node, bench::RemoteCaller(OwnName(node), node));
    doors.push_back(bench::StartDoor(board, node, {"/M=1000000", "/LOG=C:\\VORTAN.LOG"}));
  }
  for (bench::Door& door : doors) {
    if (!bench::WaitFor(door, "Enter Option: ", 60)) bench::Fail("no menu prompt from a door");
  }

  std::vector<bench::MovesTally> moves(kDoors);
  std::vector<ListingTally> listings(kListingLoops);
  const double start = bench::Now();
  const double until = start + window;
  std::vector<std::thread> threads;
  for (int i = 0; i < kListingLoops; ++i) {
    threads.emplace_back(ListUntil, std::cref(admin), std::cref(board.root), until, std::ref(listings[i]));
  }
  for (int i = 0; i < kDoors; ++i) threads.emplace_back(bench::MoveUntil, std::ref(doors[i]), until, std::ref(moves[i]));
  for (std::thread& thread : threads) thread.join();

  int made = 0, refused = 0, listed = 0, listFailed = 0;
  bool balancesCheck = true;
  std::vector<double> latencies, listSeconds;
  for (int i = 0; i < kDoors; ++i) {
    const bench::MovesTally& t = moves[static_cast<std::size_t>(i)];
    if (!t.failure.empty()) bench::Fail("door " + std::to_string(i + 1) + ": " + t.failure);
    if (bench::FinishDoor(doors[static_cast<std::size_t>(i)], false) != 0) bench::Fail("a door did not end with 0");
    made += t.moves;
    refused += t.refused;
    latencies.insert(latencies.end(), t.latencies.begin(), t.latencies.end());
    int32_t stored = 0;
    if (!bench::StoredBalance(board, OwnName(i + 1), stored) || stored != kStartBalance + t.net) {
      balancesCheck = false;
    }
  }
  for (const ListingTally& t : listings) {
    listed += t.made;
    listFailed += t.failed;
    listSeconds.insert(listSeconds.end(), t.seconds.begin(), t.seconds.end());
  }
  bench::RemoveBoard(board);

  const double slowest = latencies.empty() ? 0 : *std::max_element(latencies.begin(), latencies.end());
  const double p99 = Percentile(latencies, 99);
  const bool met = refused == 0 && slowest <= kSlowestMoveSeconds && balancesCheck && listFailed == 0;
  bench::PrintRow({"moves of 4 callers beside 3 listing loops on 100,000 accounts, " +
                       bench::Number(window, 0) + " s",
                   std::to_string(made) + " moves, refused " + std::to_string(refused) + ", 99th percentile " +
                       bench::Duration(p99) + ", slowest " + bench::Duration(slowest) + "; balances " +
                       (balancesCheck ? "check" : "DO NOT CHECK"),
                   std::to_string(listed) + " listings, " + std::to_string(listFailed) + " failed, median " +
                       bench::Duration(bench::Median(listSeconds)) + ", slowest " +
                       bench::Duration(listSeconds.empty() ? 0 : *std::max_element(listSeconds.begin(), listSeconds.end())),
                   "-", "0 refused, slowest <= 2 s, every listing whole", bench::Verdict(met)});
  const auto over = [&](double seconds) {
    return std::to_string(std::count_if(latencies.begin(), latencies.end(), [&](double l) { return l > seconds; }));
  };
  bench::PrintNote("listings beside moves: a move takes " + bench::Duration(bench::Median(latencies)) +
                   " (median), " + bench::Duration(Percentile(latencies, 95)) + " (95th percentile); " +
                   over(0.1) + " moves over 100 ms, " + over(0.5) + " over 500 ms; a listing " +
                   bench::Duration(Percentile(listSeconds, 95)) + " (95th percentile)");
  return 0;
}
