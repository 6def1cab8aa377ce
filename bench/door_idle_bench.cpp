// The door waiting at its menu prompt: the CPU time the whole door process
// uses over a window (30 seconds unless the first argument says
// otherwise), beside a plain busy loop over the same window. Five doors on
// five nodes wait at once, and the busy loop runs beside them; the figure
// is their median.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "bench_support.h"
#include "door_process.h"

namespace {

constexpr int kDoors = 5;

// A child that spins on the clock until `seconds` have passed.
pid_t StartBusyLoop(double seconds) {
  const pid_t pid = fork();
  if (pid < 0) bench::Fail("cannot fork");
  if (pid > 0) return pid;
  const double until = bench::Now() + seconds;
  volatile unsigned long spins = 0;
  while (bench::Now() < until) spins = spins + 1;
  _exit(0);
}

double ChildCpuSeconds(pid_t pid) {
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return -1;
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  const double window = argc > 1 ? std::atof(argv[1]) : 30;
  if (window <= 0) bench::Fail("the window must be a number of seconds");

  bench::Board board = bench::MakeBoard("vortanidle");
  bench::WriteAccounts(board, {"CALLER 1", "CALLER 2", "CALLER 3", "CALLER 4", "CALLER 5"}, 10);
  std::vector<bench::Door> doors;
  for (int node = 1; node <= kDoors; ++node) {
    bench::AddNode(board, node, bench::RemoteCaller("Caller " + std::to_string(node), node));
    doors.push_back(bench::StartDoor(board, node, {"/LOG=C:\\VORTAN.LOG"}));
  }
  for (bench::Door& door : doors) {
    if (!bench::WaitFor(door, "Enter Option: ", 30)) bench::Fail("no menu prompt from the door");
  }

  std::vector<double> before;
  std::vector<long> sleptBefore;
  for (const bench::Door& door : doors) {
    before.push_back(bench::CpuSeconds(door.pid));
    sleptBefore.push_back(bench::WakeUps(door.pid));
  }
  const double start = bench::Now();
  const pid_t busy = StartBusyLoop(window);
  const double busyCpu = ChildCpuSeconds(busy);  // returns once the window is over
  const double elapsed = bench::Now() - start;
  std::vector<double> used, wakeUps;
  for (std::size_t i = 0; i < doors.size(); ++i) {
    const double after = bench::CpuSeconds(doors[i].pid);
    if (before[i] < 0 || after < 0) bench::Fail("cannot read the door's CPU time");
    used.push_back(after - before[i]);
    wakeUps.push_back(static_cast<double>(bench::WakeUps(doors[i].pid) - sleptBefore[i]) / elapsed);
  }
  if (busyCpu < 0) bench::Fail("the busy loop did not report");

  for (bench::Door& door : doors) {
    if (door.received.size() != door.taken) bench::Fail("the door sent something while waiting");
    bench::Type(door, "Q");
    if (!bench::WaitFor(door, "One second please...\r\n", 30)) bench::Fail("no goodbye");
    if (bench::FinishDoor(door, false) != 0) bench::Fail("the door did not end with 0");
  }

  const double door = bench::Median(used);
  const double share = door / elapsed * 100;
  const double busyShare = busyCpu / elapsed * 100;
  bench::PrintRow({"door waiting at the menu prompt, " + bench::Number(elapsed, 1) + " s",
                   "CPU " + bench::Number(door * 1000, 1) + " ms = " + bench::Number(share, 3) + " % of a core",
                   "busy loop CPU " + bench::Number(busyCpu, 2) + " s = " + bench::Number(busyShare, 1) + " %",
                   bench::Number(door / busyCpu, 4) + " x", "< 1 % of a core",
                   bench::Verdict(share < 1)});
  std::string each;
  for (double u : used) each += " " + bench::Number(u * 1000, 1);
  bench::PrintNote("door idle: median of " + std::to_string(kDoors) +
                   " doors waiting at once; CPU ms each:" + each + "; " +
                   bench::Number(bench::Median(wakeUps), 1) + " wake-ups a second");
  bench::RemoveBoard(board);
  return 0;
}
