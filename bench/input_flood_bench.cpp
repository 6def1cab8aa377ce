// A caller who floods the door at its menu prompt: the CPU time the door
// process uses while the caller sends junk keys (which the menu drops) or
// XOFF/XON pairs (which the driver takes and never stores) at 0, 1 and 25
// KB/s on a 38,400 bps call, beside what the line's speed carries. Each
// run is a door of its own; the caller's end of the socketpair keeps a
// small send buffer, so what the caller manages to write is what the door
// took, give or take the kernel's few kilobytes.
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.h"
#include "door_process.h"

namespace {

constexpr int kSpeed = 38400;
constexpr double kLineBytesPerSecond = kSpeed / 10.0;  // 8N1: ten bits a byte
constexpr double kTargetShare = 10;                    // % of a core at 25 KB/s
constexpr int kTickMs = 10;                            // the caller writes every 10 ms

struct Flood {
  const char* what;
  std::string unit;  // what the caller repeats
};

struct Run {
  double offered = 0;  // bytes a second
  double cpu = 0;      // seconds over the window
  double taken = 0;    // bytes a second the caller got written
};

// The caller writes `rate` bytes a second of `unit` repeated, in one write
// every kTickMs, until told to stop; gives the bytes written.
void Send(int fd, const std::string& unit, double rate, const std::atomic<bool>& stop, uint64_t& written) {
  std::string tick;
  const size_t perTick = static_cast<size_t>(rate * kTickMs / 1000);
  while (tick.size() < perTick) tick += unit;
  tick.resize(perTick);
  double next = bench::Now();
  while (!stop.load()) {
    next += kTickMs / 1000.0;
    size_t done = 0;
    while (done < tick.size() && !stop.load()) {
      const ssize_t n = send(fd, tick.data() + done, tick.size() - done, MSG_DONTWAIT | MSG_NOSIGNAL);
      if (n > 0) {
        done += static_cast<size_t>(n);
        written += static_cast<uint64_t>(n);
      } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
        return;
      } else {
        usleep(200);  // the door has not taken the last bytes yet
      }
    }
    const double wait = next - bench::Now();
    if (wait > 0) usleep(static_cast<useconds_t>(wait * 1e6));
  }
}

Run Measure(const bench::Board& board, const Flood& flood, double rate, double window) {
  bench::Door door = bench::StartDoor(board, 1, {"/LOG=C:\\VORTAN.LOG"});
  if (!bench::WaitFor(door, "Enter Option: ", 30)) bench::Fail("no menu prompt from the door");
  const int small = 4096;
  setsockopt(door.line, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  std::atomic<bool> stop{false};
  uint64_t written = 0;
  const double before = bench::CpuSeconds(door.pid);
  const double start = bench::Now();
  std::thread caller;
  if (rate > 0) caller = std::thread(Send, door.line, flood.unit, rate, std::cref(stop), std::ref(written));
  while (bench::Now() - start < window) usleep(100000);
  const double after = bench::CpuSeconds(door.pid);
  const double elapsed = bench::Now() - start;
  stop.store(true);
  if (caller.joinable()) caller.join();
  if (before < 0 || after < 0) bench::Fail("cannot read the door's CPU time");
  if (door.received.size() != door.taken) bench::Fail("the door answered the flood");
  bench::Type(door, "Q");
  if (!bench::WaitFor(door, "One second please...\r\n", 120)) bench::Fail("no goodbye after the flood");
  if (bench::FinishDoor(door, false) != 0) bench::Fail("the door did not end with 0");
  return Run{rate, (after - before) / elapsed, static_cast<double>(written) / elapsed};
}

}  // namespace

int main(int argc, char** argv) {
  const double window = argc > 1 ? std::atof(argv[1]) : 10;
  if (window <= 0) bench::Fail("the window must be a number of seconds");
  bench::Board board = bench::MakeBoard("vortanflood");
  bench::WriteAccounts(board, {"CALLER 1"}, 10);
  boardfiles::CallerValues caller = bench::RemoteCaller("Caller 1", 1);
  caller.baudRate = kSpeed;
  caller.maxBaud = kSpeed;
  bench::AddNode(board, 1, caller);

  const Flood floods[] = {{"junk keys", "x"}, {"XOFF/XON pairs", "\x13\x11"}};
  for (const Flood& flood : floods) {
    std::string each;
    for (double rate : {0.0, 1000.0, 25000.0}) {
      const Run run = Measure(board, flood, rate, window);
      const double share = run.cpu * 100;
      const bool targeted = rate >= 25000;
      bench::PrintRow({"a 38,400 bps caller at the prompt sends " + std::string(flood.what) + " at " +
                           bench::Number(rate / 1000) + " KB/s, " + bench::Number(window) + " s",
                       "CPU " + bench::Number(share, 2) + " % of a core; taken " + bench::Number(run.taken) + " B/s",
                       "the line carries " + bench::Number(kLineBytesPerSecond) + " B/s",
                       bench::Number(run.taken / kLineBytesPerSecond, 2) + " x",
                       targeted ? "<= 10 % of a core" : "-", targeted ? bench::Verdict(share <= kTargetShare) : "-"});
      if (run.taken > 0) {
        each += "; " + bench::Number(rate / 1000) + " KB/s: " + bench::Number(run.cpu / run.taken * 1e6, 1) +
                " us of CPU a byte taken";
      }
    }
    bench::PrintNote("input flood, " + std::string(flood.what) + each);
  }
  bench::RemoveBoard(board);
  return 0;
}
