// The door's start-up: from starting the door program to the first byte of
// its greeting on the caller's line, beside starting a program that does
// nothing and waiting for its end; and the door's peak resident memory
// over a whole call (greeting, the listing of 1,000 accounts, a deposit, a
// withdrawal, quitting). Medians of many starts.
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "bench_support.h"
#include "door_process.h"

namespace {

constexpr int kStarts = 25;
constexpr long kMemoryTargetKiB = 8 * 1024;

double StartNothingSeconds(const std::string& program) {
  const double start = bench::Now();
  const pid_t pid = fork();
  if (pid < 0) bench::Fail("cannot fork");
  if (pid == 0) {
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    execv(program.c_str(), argv);
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) bench::Fail("the empty program failed");
  return bench::Now() - start;
}

// One start of the door, up to the first byte on the caller's line; then
// the caller quits.
double StartDoorSeconds(const bench::Board& board) {
  const double start = bench::Now();
  bench::Door door = bench::StartDoor(board, 1, {"/LOG=C:\\VORTAN.LOG"});
  if (!bench::WaitForAnyByte(door, 30)) bench::Fail("the door sent nothing");
  const double firstByte = door.lastByteAt - start;
  const std::string_view greeting = "\r\nVORTAN Time Bank Door";
  const std::size_t n = door.received.size() < greeting.size() ? door.received.size() : greeting.size();
  if (door.received.compare(0, n, greeting.substr(0, n)) != 0) {
    bench::Fail("the first bytes are not the greeting");
  }
  if (!bench::WaitFor(door, "Enter Option: ", 30)) bench::Fail("no menu prompt from the door");
  bench::Type(door, "Q");
  if (!bench::WaitFor(door, "One second please...\r\n", 30)) bench::Fail("no goodbye");
  if (bench::FinishDoor(door, false) != 0) bench::Fail("the door did not end with 0");
  return firstByte;
}

// A whole call; the door's peak resident memory just before it quits.
long WholeCallPeakKiB(const bench::Board& board) {
  bench::Door door = bench::StartDoor(board, 1, {"/LOG=C:\\VORTAN.LOG"});
  if (!bench::WaitFor(door, "Enter Option: ", 30)) bench::Fail("no menu prompt from the door");
  bench::Type(door, "L");
  for (;;) {
    const int seen = bench::WaitFor(door, {"More? ", "End of list - press a key to continue..."}, 60);
    if (seen < 0) bench::Fail("the listing stopped");
    if (seen == 1) break;
    bench::Type(door, "Y");
  }
  bench::Type(door, " ");
  if (!bench::WaitFor(door, "Enter Option: ", 30)) bench::Fail("no menu after the listing");
  bench::Type(door, "1");
  if (!bench::WaitFor(door, "(ENTER = ", 30)) bench::Fail("no deposit question");
  bench::Type(door, "5\r");
  if (!bench::WaitFor(door, "Enter Option: ", 30)) bench::Fail("no menu after the deposit");
  bench::Type(door, "2");
  if (!bench::WaitFor(door, "(ENTER = ", 30)) bench::Fail("no withdrawal question");
  bench::Type(door, "3\r");
  if (!bench::WaitFor(door, "Enter Option: ", 30)) bench::Fail("no menu after the withdrawal");
  const long peak = bench::PeakResidentKiB(door);
  bench::Type(door, "Q");
  if (!bench::WaitFor(door, "One second please...\r\n", 30)) bench::Fail("no goodbye");
  if (bench::FinishDoor(door, false) != 0) bench::Fail("the door did not end with 0");
  if (peak < 0) bench::Fail("cannot read the door's peak memory");
  return peak;
}

}  // namespace

int main() {
  bench::Board board = bench::MakeBoard("vortanstart");
  std::vector<std::string> names;
  for (int i = 1; i <= 1000; ++i) names.push_back("CALLER " + std::to_string(i));
  bench::WriteAccounts(board, names, 45);
  bench::AddNode(board, 1, bench::RemoteCaller("Sysop", 1));
  const std::string nothing = bench::ProgramBesideThis("do_nothing");

  StartNothingSeconds(nothing);  // both programs into the page cache first
  StartDoorSeconds(board);
  std::vector<double> door, reference;
  for (int run = 0; run < kStarts; ++run) {
    reference.push_back(StartNothingSeconds(nothing));
    door.push_back(StartDoorSeconds(board));
  }
  const double d = bench::Median(door);
  const double r = bench::Median(reference);
  bench::PrintRow({"start-up: start to the greeting's first byte", bench::Duration(d),
                   "empty program start to end " + bench::Duration(r),
                   bench::Number(d / r, 1) + " x", "-", "-"});

  std::vector<double> peaks;
  for (int run = 0; run < 5; ++run) peaks.push_back(static_cast<double>(WholeCallPeakKiB(board)));
  const double peak = bench::Median(peaks);
  bench::PrintRow({"door's peak resident memory, a whole call", bench::Number(peak / 1024, 2) + " MiB",
                   "-", "-", "< 8 MiB", bench::Verdict(peak < kMemoryTargetKiB)});
  bench::PrintNote("start-up: median of " + std::to_string(kStarts) +
                   " starts each; memory: VmHWM before quitting, median of 5 calls");
  bench::RemoveBoard(board);
  return 0;
}
