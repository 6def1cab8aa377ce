// WaitKey at a prompt on the real clock: the CPU time this process uses
// while WaitKey waits for a window (30 seconds unless the first argument
// says otherwise) with the caller on a socket and the status block shown,
// beside a plain busy loop over the same window, both read from the
// process's own accounting (getrusage).
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "bench_support.h"
#include "caller/caller.h"
#include "host/door_info.h"
#include "platform/environment.h"
#include "platform/program_exit.h"
#include "serial/serial.h"
#include "util/clock_text.h"
#include "util/screen.h"

namespace {

constexpr double kTargetPercent = 1.0;

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The caller: types "1" once the window is over, then stays on the line
// until the door lets it go.
pid_t StartCaller(int line, double window) {
  const pid_t pid = fork();
  if (pid < 0) bench::Fail("cannot fork");
  if (pid > 0) return pid;
  const double until = bench::Now() + window;
  for (double now = bench::Now(); now < until; now = bench::Now()) {
    const double rest = until - now;
    timespec pause{static_cast<time_t>(rest), static_cast<long>((rest - static_cast<time_t>(rest)) * 1e9)};
    nanosleep(&pause, nullptr);
  }
  if (write(line, "1", 1) != 1) _exit(1);
  char byte = 0;
  while (read(line, &byte, 1) > 0) {
  }
  _exit(0);
}

struct Measured {
  double wallSeconds;
  double cpuSeconds;
  double Percent() const { return wallSeconds > 0 ? 100 * cpuSeconds / wallSeconds : 0; }
};

}  // namespace

int main(int argc, char** argv) {
  const double window = argc > 1 ? std::atof(argv[1]) : 30;
  if (window <= 0) bench::Fail("the window must be a number of seconds");

  int sockets[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, sockets) != 0) bench::Fail("cannot make a socketpair");
  setenv("VORTAN_COM1", ("fd:" + std::to_string(sockets[0])).c_str(), 1);
  setenv("VORTAN_CONSOLE", "none", 1);
  platform::StartPlatform(argc, argv);
  InitVideo();
  InitSerial();
  InitCallerIO();
  DoorInfo.comPort = 1;
  DoorInfo.baudRate = 38400;
  DoorInfo.maxBaud = 38400;
  DoorInfo.minutesThisCall = 60;
  DoorInfo.logonSeconds = SecondsSinceMidnight();
  StartCallTime();
  StatusLabel = " BENCH CALLER ";
  StatusTitle = "VORTAN Time Bank";
  OpenCallerPort();

  const pid_t caller = StartCaller(sockets[1], window);
  close(sockets[1]);
  double start = bench::Now();
  double cpu = CpuSeconds();
  const uint8_t key = WaitKey();
  const Measured waiting{bench::Now() - start, CpuSeconds() - cpu};
  if (key != '1') bench::Fail("WaitKey returned another key");

  start = bench::Now();
  cpu = CpuSeconds();
  volatile unsigned long spins = 0;
  while (bench::Now() - start < window) spins = spins + 1;
  const Measured busy{bench::Now() - start, CpuSeconds() - cpu};

  ClosePort(1);
  waitpid(caller, nullptr, 0);

  const std::string windowText = bench::Number(window, 0) + " s";
  bench::PrintRow({"WaitKey at a prompt, " + windowText + ", caller on a socket",
                   bench::Number(waiting.Percent(), 3) + "% of a core (" +
                       bench::Duration(waiting.cpuSeconds) + " CPU)",
                   "busy loop " + bench::Number(busy.Percent(), 1) + "% (" +
                       bench::Duration(busy.cpuSeconds) + " CPU)",
                   bench::Number(busy.cpuSeconds > 0 ? 100 * waiting.cpuSeconds / busy.cpuSeconds : 0, 3) +
                       "% of the busy loop",
                   "under 1% of one core", bench::Verdict(waiting.Percent() < kTargetPercent)});
  bench::PrintNote("WaitKey returned the caller's key after " + bench::Duration(waiting.wallSeconds));
  platform::EndProgram(0);
}
