// The sysop's listing of 3,000 accounts to a caller on a pty (a blocking
// slave, as a board hands it over) and on a socketpair, beside `cat` of the
// same bytes through a new line of the same kind in the same run: bytes a
// second from the key to the last byte. And the door's system calls per
// byte sent during one listing on each, counted by `strace -c` attached to
// the running door for that listing only (a row with "-" where strace is
// missing); strace's table of each is kept as logs/listing_strace_KIND.txt.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench_support.h"
#include "door_process.h"

namespace {

constexpr int kAccounts = 3000;
constexpr int kListingRuns = 5;
constexpr int kCatRuns = 9;

std::string AccountName(int i) {
  std::string digits = std::to_string(i);
  return "CALLER " + std::string(4 - digits.size(), '0') + digits;
}

// One listing: L, every "More? " answered at once, up to the last byte of
// the end line; gives the seconds and keeps what came.
double RunListing(bench::Door& door, std::string& bytes) {
  const std::size_t from = door.taken;
  const double start = bench::Now();
  bench::Type(door, "L");
  for (;;) {
    const int seen = bench::WaitFor(door, {"More? ", "End of list - press a key to continue..."}, 120);
    if (seen < 0) bench::Fail("the listing stopped");
    if (seen == 1) break;
    bench::Type(door, "Y");
  }
  const double seconds = door.lastByteAt - start;
  bytes = bench::Received(door, from, door.taken);
  bench::Type(door, " ");
  if (!bench::WaitFor(door, "Enter Option: ", 30)) bench::Fail("no menu after the listing");
  return seconds;
}

// `cat` of the file at `path` (`size` bytes) with its standard output on
// a new line of kind `line`: the seconds from fork to the last byte read.
double CatSeconds(bench::CallerLine line, const std::string& path, std::size_t size) {
  int callerEnd = -1;
  int doorEnd = -1;
  bench::OpenCallerLine(line, callerEnd, doorEnd);
  const double start = bench::Now();
  const pid_t pid = fork();
  if (pid < 0) bench::Fail("cannot fork");
  if (pid == 0) {
    dup2(doorEnd, 1);
    close(doorEnd);
    close(callerEnd);
    execlp("cat", "cat", path.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(doorEnd);
  std::size_t got = 0;
  double last = start;
  char buffer[65536];
  while (got < size) {
    const ssize_t n = read(callerEnd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
    last = bench::Now();
  }
  close(callerEnd);
  int status = 0;
  waitpid(pid, &status, 0);
  if (got != size) bench::Fail("cat brought " + std::to_string(got) + " of " + std::to_string(size) + " bytes");
  return last - start;
}

bool HaveStrace() { return std::system("strace -V >/dev/null 2>&1") == 0; }

// The calls of strace -c's "total" line, or -1: the figure that ends
// under the header's "calls" (the columns beside it may be empty).
long TotalCalls(const std::string& path) {
  std::ifstream in(path);
  std::string text;
  std::size_t callsEnd = std::string::npos;
  long calls = -1;
  while (std::getline(in, text)) {
    const std::size_t header = text.find("calls");
    if (header != std::string::npos && text.find("syscall") != std::string::npos) callsEnd = header + 5;
    if (callsEnd == std::string::npos || text.find(" total") == std::string::npos || text.size() < callsEnd) continue;
    const std::string upToCalls = text.substr(0, callsEnd);
    const std::size_t start = upToCalls.find_last_of(' ');
    calls = std::stol(upToCalls.substr(start == std::string::npos ? 0 : start + 1));
  }
  return calls;
}

// One listing with strace -c -f attached to the door; gives the calls, or
// -1, and the bytes of the listing.
long TracedListing(bench::Door& door, const std::string& out, std::size_t& bytes) {
  const pid_t tracer = fork();
  if (tracer < 0) bench::Fail("cannot fork");
  if (tracer == 0) {
    const std::string pid = std::to_string(door.pid);
    execlp("strace", "strace", "-c", "-f", "-q", "-o", out.c_str(), "-p", pid.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  usleep(500'000);  // strace attaches
  std::string listing;
  RunListing(door, listing);
  bytes = listing.size();
  kill(tracer, SIGINT);
  int status = 0;
  waitpid(tracer, &status, 0);
  return TotalCalls(out);
}

struct LineFigures {
  double rate = 0;     // the door's listing, bytes a second
  double catRate = 0;  // cat of the same bytes
  std::size_t bytes = 0;
  long calls = -1;
  std::size_t tracedBytes = 0;
};

LineFigures Measure(const bench::Board& board, bench::CallerLine line) {
  LineFigures figures;
  bench::Door door = bench::StartDoorOn(board, 1, {"/LOG=C:\\VORTAN.LOG"}, line);
  if (!bench::WaitFor(door, "Enter Option: ", 30)) bench::Fail("no menu prompt from the door");
  std::vector<double> rates;
  std::string listing;
  for (int run = 0; run < kListingRuns; ++run) {
    const double seconds = RunListing(door, listing);
    rates.push_back(static_cast<double>(listing.size()) / seconds);
  }
  figures.rate = bench::Median(rates);
  figures.bytes = listing.size();
  // strace's table is kept beside the benchmark logs (the current
  // directory's logs/, where bench/run runs it), else on the board.
  const std::string kind = line == bench::CallerLine::kPty ? "pty" : "socket";
  const std::string table = std::filesystem::is_directory("logs") ? "logs/listing_strace_" + kind + ".txt"
                                                                  : bench::BoardPath(board, "strace.txt");
  if (HaveStrace()) figures.calls = TracedListing(door, table, figures.tracedBytes);
  bench::Type(door, "Q");
  if (!bench::WaitFor(door, "One second please...\r\n", 30)) bench::Fail("no goodbye");
  if (bench::FinishDoor(door, false) != 0) bench::Fail("the door did not end with 0");

  const std::string path = bench::BoardPath(board, "listing.txt");
  {
    std::ofstream file(path, std::ios::binary);
    file << listing;
  }
  std::vector<double> catRates;
  for (int run = 0; run < kCatRuns; ++run) {
    catRates.push_back(static_cast<double>(listing.size()) / CatSeconds(line, path, listing.size()));
  }
  figures.catRate = bench::Median(catRates);
  return figures;
}

void Report(const std::string& kind, const LineFigures& f) {
  const double ratio = f.rate / f.catRate;
  bench::PrintRow({"sysop listing of 3,000 accounts to a caller on a " + kind + " (" +
                       bench::Number(static_cast<double>(f.bytes)) + " bytes)",
                   bench::Number(f.rate) + " B/s", "cat of the same bytes through a " + kind + " " +
                       bench::Number(f.catRate) + " B/s",
                   "1/" + bench::Number(1 / ratio, 1), ">= 1/10", bench::Verdict(ratio >= 0.1)});
  if (f.calls < 0) {
    bench::PrintRow({"system calls per byte sent, listing on a " + kind, "-", "strace missing", "-", "<= 0.05", "-"});
    return;
  }
  const double perByte = static_cast<double>(f.calls) / static_cast<double>(f.tracedBytes);
  bench::PrintRow({"system calls per byte sent, listing on a " + kind, bench::Number(perByte, 4),
                   bench::Number(static_cast<double>(f.calls)) + " calls for " +
                       bench::Number(static_cast<double>(f.tracedBytes)) + " bytes",
                   "-", "<= 0.05", bench::Verdict(perByte <= 0.05)});
}

}  // namespace

int main() {
  bench::Board board = bench::MakeBoard("vortanlisting");
  std::vector<std::string> names;
  for (int i = 1; i <= kAccounts; ++i) names.push_back(AccountName(i));
  bench::WriteAccounts(board, names, 45);
  bench::AddNode(board, 1, bench::RemoteCaller("Sysop", 1));
  const LineFigures pty = Measure(board, bench::CallerLine::kPty);
  const LineFigures socket = Measure(board, bench::CallerLine::kSocket);
  Report("pty", pty);
  Report("socket", socket);
  bench::PrintNote("listing: medians of " + std::to_string(kListingRuns) + " listings and " +
                   std::to_string(kCatRuns) + " cats a line; calls from strace -c -f attached for one more listing");
  bench::RemoveBoard(board);
  return 0;
}
