// The serial line as a modem sees it, on the modem-line test line (a pty
// whose shim reports CTS, DSR, DCD and RI and records DTR and RTS):
//
//   bytes after CTS falls: CTS flow on, 2000 bytes queued, the far end
//     lowers CTS itself once 500 have been written; the bytes written
//     after that (the byte being sent and the one in THR may go);
//   resume after CTS rises: the time from the rise (at a random moment)
//     to the next byte written;
//   carrier loss to hang-up: the door waiting at a prompt, DCD dropped;
//     the time to DTR falling as the door ends (device), and on a socket
//     the time from the peer's close to the door's end;
//   CPU while the lines flap: the door at a prompt while CTS, DSR and RI
//     change every millisecond, from its own accounting (getrusage).
//
// Rounds are repeated; the rows give the worst and the median.
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.h"
#include "caller/caller.h"
#include "caller/minutes_left.h"
#include "host/door_info.h"
#include "modem_line.h"
#include "platform/environment.h"
#include "platform/program_exit.h"
#include "platform/wait.h"
#include "serial/serial.h"
#include "util/clock_text.h"
#include "util/screen.h"

namespace {

using modem_line::ModemLine;

constexpr int kRounds = 20;
constexpr int kDoors = 10;
constexpr double kFlapSeconds = 10;

int ArgumentCount = 0;
char** Arguments = nullptr;

void SleepSeconds(double seconds) {
  timespec pause{static_cast<time_t>(seconds), static_cast<long>((seconds - static_cast<time_t>(seconds)) * 1e9)};
  nanosleep(&pause, nullptr);
}

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double Max(const std::vector<double>& values) {
  double most = 0;
  for (double v : values) most = v > most ? v : most;
  return most;
}

// The far end's reader: takes whatever the door sends, so the pty never fills.
void Drain(int master, const std::atomic<bool>& stop) {
  char buffer[4096];
  while (!stop.load()) {
    if (read(master, buffer, sizeof buffer) <= 0) SleepSeconds(0.0005);
  }
}

void StartDoorPlatform(const std::string& com1) {
  setenv("VORTAN_COM1", com1.c_str(), 1);
  setenv("VORTAN_CONSOLE", "none", 1);
  platform::StartPlatform(ArgumentCount, Arguments);
  InitVideo();
  InitSerial();
}

void OpenDoorPort() {
  InitCallerIO();
  DoorInfo.comPort = 1;
  DoorInfo.baudRate = 38400;
  DoorInfo.maxBaud = 38400;
  DoorInfo.minutesThisCall = 60;
  DoorInfo.logonSeconds = SecondsSinceMidnight();
  StartCallTime();
  OpenCallerPort();
}

// A door in a child: opens COM1, says so on `ready`, waits for a key,
// writes the CPU seconds the wait took on `ready` and ends. A lost
// carrier ends it sooner, through the door's own ending.
pid_t StartDoorAtPrompt(const std::string& com1, int ready, int farEnd = -1) {
  const pid_t pid = fork();
  if (pid < 0) bench::Fail("cannot fork");
  if (pid > 0) return pid;
  if (farEnd >= 0) close(farEnd);
  StartDoorPlatform(com1);
  OpenDoorPort();
  const double cpu = CpuSeconds();
  if (write(ready, "r", 1) != 1) _exit(1);
  WaitKey();
  const std::string used = std::to_string(CpuSeconds() - cpu) + "\n";
  if (write(ready, used.data(), used.size()) <= 0) _exit(1);
  platform::EndProgram(0);
}

void AwaitReady(int ready) {
  char c = 0;
  if (read(ready, &c, 1) != 1 || c != 'r') bench::Fail("the door did not start");
}

void CarrierLossRows() {
  std::vector<double> device;
  for (int i = 0; i < kDoors; ++i) {
    ModemLine line = modem_line::OpenModemLine();
    int ready[2];
    if (pipe(ready) != 0) bench::Fail("cannot make a pipe");
    const pid_t door = StartDoorAtPrompt(line.slave, ready[1]);
    AwaitReady(ready[0]);
    SleepSeconds(0.05 + 0.01 * i);
    const uint64_t dropped = modem_line::MonotonicNanos();
    modem_line::SetInput(line, TIOCM_CAR, false);
    int status = 0;
    waitpid(door, &status, 0);
    uint64_t fell = 0;
    for (const modem_line::OutputChange& change : modem_line::OutputChanges(line)) {
      if (!(change.outputs & TIOCM_DTR) && change.nanos >= dropped && fell == 0) fell = change.nanos;
    }
    if (fell == 0) bench::Fail("the door did not drop DTR after the carrier");
    device.push_back(static_cast<double>(fell - dropped) / 1e9);
    close(ready[0]);
    close(ready[1]);
    modem_line::CloseModemLine(line);
  }
  bench::PrintRow({"carrier loss to hang-up, device (DCD drops at a prompt), worst of " + std::to_string(kDoors),
                   bench::Duration(Max(device)), "median " + bench::Duration(bench::Median(device)), "-", "<= 1 s",
                   bench::Verdict(Max(device) <= 1.0)});

  std::vector<double> socket;
  for (int i = 0; i < kDoors; ++i) {
    int sockets[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, sockets) != 0) bench::Fail("cannot make a socketpair");
    int ready[2];
    if (pipe(ready) != 0) bench::Fail("cannot make a pipe");
    const pid_t door = StartDoorAtPrompt("fd:" + std::to_string(sockets[0]), ready[1], sockets[1]);
    close(sockets[0]);
    AwaitReady(ready[0]);
    SleepSeconds(0.05 + 0.01 * i);
    const double closed = bench::Now();
    close(sockets[1]);
    int status = 0;
    waitpid(door, &status, 0);
    socket.push_back(bench::Now() - closed);
    close(ready[0]);
    close(ready[1]);
  }
  bench::PrintRow({"carrier loss to the door's end, socket (peer closes at a prompt), worst of " +
                       std::to_string(kDoors),
                   bench::Duration(Max(socket)), "median " + bench::Duration(bench::Median(socket)), "-", "<= 1 s",
                   bench::Verdict(Max(socket) <= 1.0)});
}

void FlappingRow() {
  ModemLine line = modem_line::OpenModemLine();
  int ready[2];
  if (pipe(ready) != 0) bench::Fail("cannot make a pipe");
  const pid_t door = StartDoorAtPrompt(line.slave, ready[1]);
  AwaitReady(ready[0]);
  const double start = bench::Now();
  uint64_t flaps = 0;
  const uint32_t flapping = TIOCM_CTS | TIOCM_DSR | TIOCM_RNG;
  while (bench::Now() - start < kFlapSeconds) {
    modem_line::SetInputs(line, modem_line::Inputs(line) ^ flapping);
    ++flaps;
    SleepSeconds(0.001);
  }
  modem_line::SetInputs(line, modem_line::kAllHighInputs);
  const double wall = bench::Now() - start;
  if (write(line.master, "1", 1) != 1) bench::Fail("cannot type the key");
  std::string used;
  char c = 0;
  while (read(ready[0], &c, 1) == 1 && c != '\n') used += c;
  int status = 0;
  waitpid(door, &status, 0);
  const double cpu = std::atof(used.c_str());
  const double percent = 100 * cpu / wall;
  bench::PrintRow({"door at a prompt while CTS, DSR and RI flap every ms, " + bench::Number(wall, 0) + " s",
                   bench::Number(percent, 3) + "% of a core (" + bench::Duration(cpu) + " CPU)",
                   bench::Number(static_cast<double>(flaps), 0) + " changes of each line", "-", "< 2% of a core",
                   bench::Verdict(percent < 2.0)});
  bench::PrintNote("flapping lines: the door's modem requests " +
                   bench::Number(static_cast<double>(line.slot->modemRequests.load()), 0) + " in " +
                   bench::Duration(wall));
  close(ready[0]);
  close(ready[1]);
  modem_line::CloseModemLine(line);
}

// In this process: the driver alone, CTS flow on, at 115200 bits per second.
void CtsRows() {
  ModemLine line = modem_line::OpenModemLine();
  StartDoorPlatform(line.slave);
  PortTable[1].CtsFlow = true;
  if (!OpenPort(1, 115200, 8, 1, 'N')) bench::Fail("cannot open COM1");
  std::atomic<bool> stop{false};
  std::thread drain(Drain, line.master, std::cref(stop));
  std::vector<double> after;
  std::vector<double> resume;
  for (int round = 0; round < kRounds; ++round) {
    const uint64_t lowBefore = modem_line::BytesWhileCtsLow(line);
    modem_line::LowerAfterBytes(line, TIOCM_CTS, 500);
    for (int i = 0; i < 2000; ++i) PortWrite(1, static_cast<uint8_t>('A' + i % 26));
    const double held = bench::Now();
    while (bench::Now() - held < 0.1) platform::IdleWait(10);

    after.push_back(static_cast<double>(modem_line::BytesWhileCtsLow(line) - lowBefore));
    // The rise comes from another thread at a moment the door cannot know.
    const uint64_t written = modem_line::BytesWritten(line);
    modem_line::NoteNextWrite(line);
    std::atomic<uint64_t> rose{0};
    std::thread raise([&] {
      SleepSeconds(0.005 + 0.0005 * round);
      rose.store(modem_line::MonotonicNanos());
      modem_line::SetInput(line, TIOCM_CTS, true);
    });
    while (modem_line::BytesWritten(line) == written) platform::IdleWait(1000);
    raise.join();
    const uint64_t resumed = modem_line::NextWriteNanos(line);
    resume.push_back(static_cast<double>(resumed - rose.load()) / 1e9);
    while (PortTxCount(1) != 0) platform::IdleWait(10);
  }
  ClosePort(1);
  stop.store(true);
  drain.join();
  bench::PrintRow({"bytes written after CTS falls, 115200 bps, worst of " + std::to_string(kRounds),
                   bench::Number(Max(after), 0) + " bytes", "median " + bench::Number(bench::Median(after), 0),
                   "-", "<= 2 bytes (the one being sent, the one in THR)", bench::Verdict(Max(after) <= 2)});
  bench::PrintRow({"output resumes after CTS rises, worst of " + std::to_string(kRounds),
                   bench::Duration(Max(resume)), "median " + bench::Duration(bench::Median(resume)), "-",
                   "<= 20 ms", bench::Verdict(Max(resume) <= 0.020)});
  modem_line::CloseModemLine(line);
}

}  // namespace

int main(int argc, char** argv) {
  ArgumentCount = argc;
  Arguments = argv;
  if (!modem_line::ShimActive()) bench::Fail("the modem-line shim is not linked");
  CarrierLossRows();
  FlappingRow();
  CtsRows();
  platform::EndProgram(0);
}
