// Serial driver throughput over real sockets (not a test: prints a table).
//
//   transmit: 1 MiB with PortWrite through a socketpair on COM1, beside
//             plain write() loops of the same bytes on the same socketpair;
//   receive:  128 KiB from a far end that honours XON/XOFF, read with
//             PortRead on COM2, once flat out and once by a reader that
//             stops for 400 ms every 8000 bytes (so the ring fills and the
//             driver must stop the far end). What the UART receives keeps
//             the pace of its speed, so these runs take the line's time.
//
// Each far end is a child process that checks every byte it receives.
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/program_exit.h"
#include "platform/wait.h"
#include "serial/serial.h"

namespace {

constexpr uint32_t kTotal = 1 << 20;
constexpr uint32_t kReceiveTotal = 128 << 10;
constexpr uint32_t kPauseEvery = 8000;
constexpr uint32_t kPauseMs = 400;
constexpr uint16_t kRingSize = 4000;
constexpr size_t kFarEndChunk = 64;

uint8_t Pattern(uint32_t i) { return static_cast<uint8_t>(i * 131u + (i >> 9)); }

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

struct Row {
  std::string what;
  double seconds;
  std::string notes;
  uint32_t bytes;
};

std::vector<Row> Rows;

void Fail(const char* what) {
  std::fprintf(stderr, "serial_bench: %s\n", what);
  std::exit(1);
}

// Far end that reads `count` bytes, checks them against the pattern, and
// reports 1 (all good) or 0 on `report`.
pid_t StartChecker(int line, int report, uint32_t count) {
  pid_t pid = fork();
  if (pid != 0) return pid;
  std::vector<uint8_t> buffer(65536);
  uint32_t got = 0;
  bool good = true;
  while (got < count) {
    ssize_t n = read(line, buffer.data(), buffer.size());
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i) good = good && buffer[i] == Pattern(got + i);
    got += static_cast<uint32_t>(n);
  }
  uint8_t result = good && got == count ? 1 : 0;
  (void)!write(report, &result, 1);
  _exit(0);
}

// Far end that sends `count` pattern bytes in small writes, stopping on
// XOFF and going on at XON; reports the number of XOFFs it obeyed.
pid_t StartSender(int line, int report, uint32_t count) {
  pid_t pid = fork();
  if (pid != 0) return pid;
  int small = 1;  // the kernel's minimum: few bytes in flight behind an XOFF
  setsockopt(line, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  uint32_t sent = 0;
  uint32_t xoffs = 0;
  bool stopped = false;
  uint8_t chunk[kFarEndChunk];
  while (sent < count) {
    pollfd in{line, POLLIN, 0};
    while (poll(&in, 1, stopped ? -1 : 0) > 0) {
      uint8_t control[64];
      ssize_t n = read(line, control, sizeof control);
      if (n <= 0) _exit(1);
      for (ssize_t i = 0; i < n; ++i) {
        if (control[i] == 0x13 && !stopped) ++xoffs, stopped = true;
        if (control[i] == 0x11) stopped = false;
      }
      if (!stopped) break;
    }
    size_t n = count - sent < kFarEndChunk ? count - sent : kFarEndChunk;
    for (size_t i = 0; i < n; ++i) chunk[i] = Pattern(sent + static_cast<uint32_t>(i));
    ssize_t w = write(line, chunk, n);
    if (w <= 0) _exit(1);
    sent += static_cast<uint32_t>(w);
  }
  (void)!write(report, &xoffs, sizeof xoffs);
  _exit(0);
}

// Waits for the far end's report while the platform keeps the line moving.
template <typename T>
T AwaitReport(int report) {
  T value{};
  for (;;) {
    pollfd in{report, POLLIN, 0};
    if (poll(&in, 1, 0) > 0) break;
    platform::IdleWait(5);
  }
  if (read(report, &value, sizeof value) != sizeof value) Fail("far end gave no report");
  return value;
}

void TransmitWithPortWrite(int far, const int report[2]) {
  PortTable[1].RxSize = kRingSize;
  PortTable[1].TxSize = kRingSize;
  if (!OpenPort(1, 115200, 8, 1, 'N')) Fail("COM1 did not open");
  pid_t child = StartChecker(far, report[1], kTotal);
  auto start = std::chrono::steady_clock::now();
  for (uint32_t i = 0; i < kTotal; ++i) {
    if (!PortWrite(1, Pattern(i))) Fail("PortWrite timed out");
  }
  ClosePortKeepDtr(1);
  bool good = AwaitReport<uint8_t>(report[0]) == 1;
  Rows.push_back({"PortWrite, 4000-byte ring", Seconds(start), good ? "every byte checked" : "BYTES WRONG", kTotal});
  waitpid(child, nullptr, 0);
}

void TransmitWithWrite(int door, int far, const int report[2], size_t block) {
  pid_t child = StartChecker(far, report[1], kTotal);
  std::vector<uint8_t> bytes(kTotal);
  for (uint32_t i = 0; i < kTotal; ++i) bytes[i] = Pattern(i);
  auto start = std::chrono::steady_clock::now();
  for (uint32_t i = 0; i < kTotal;) {
    size_t n = kTotal - i < block ? kTotal - i : block;
    ssize_t w = write(door, bytes.data() + i, n);
    if (w <= 0) Fail("write() failed");
    i += static_cast<uint32_t>(w);
  }
  uint8_t result = 0;
  if (read(report[0], &result, 1) != 1) Fail("far end gave no report");
  Rows.push_back({"write(), " + std::to_string(block) + "-byte calls", Seconds(start),
                  result == 1 ? "every byte checked" : "BYTES WRONG", kTotal});
  waitpid(child, nullptr, 0);
}

int Overflows = 0;
void CountOverflow(uint16_t port) {
  if (PortTable[port].LineStatus == 2) ++Overflows;
}

void ReceiveWithPortRead(uint16_t port, int far, const int report[2], bool pausing) {
  SerialPort& p = PortTable[port];
  p.RxSize = kRingSize;
  p.TxSize = kRingSize;
  p.SendXonXoff = true;  // XON/XOFF alone stops the far end: no RTS, no DTR
  p.RtsFlow = false;
  p.DtrFlow = false;
  p.ErrorHandler = CountOverflow;
  Overflows = 0;
  if (!OpenPort(port, 115200, 8, 1, 'N')) Fail("receiving port did not open");
  pid_t child = StartSender(far, report[1], kReceiveTotal);
  auto start = std::chrono::steady_clock::now();
  uint32_t got = 0;
  uint16_t fullest = 0;
  bool good = true;
  while (got < kReceiveTotal) {
    uint8_t b = 0;
    if (!PortRead(port, b)) {
      platform::IdleWait(10);
      continue;
    }
    good = good && b == Pattern(got);
    ++got;
    uint16_t held = static_cast<uint16_t>(p.RxHead >= p.RxTail ? p.RxHead - p.RxTail : p.RxSize - p.RxTail + p.RxHead);
    if (held + 1 > fullest) fullest = static_cast<uint16_t>(held + 1);
    if (pausing && got % kPauseEvery == 0) platform::DelayMs(kPauseMs);
  }
  double seconds = Seconds(start);
  uint32_t xoffs = AwaitReport<uint32_t>(report[0]);
  waitpid(child, nullptr, 0);
  ClosePortKeepDtr(port);
  char notes[160];
  std::snprintf(notes, sizeof notes, "%s, %u XOFF obeyed, ring at most %u of 3999, %d overflows",
                good ? "every byte checked" : "BYTES WRONG", xoffs, unsigned{fullest}, Overflows);
  Rows.push_back({pausing ? "PortRead, reader pausing 400 ms / 8000 B" : "PortRead, reader flat out", seconds, notes,
                  kReceiveTotal});
}

}  // namespace

int main(int argc, char** argv) {
  // One socketpair per port: a port closed with DTR up keeps its connection,
  // but opening it again would hang it up (the open clears MCR first).
  int com1[2], com2[2], com3[2], report[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, com1) != 0 || socketpair(AF_UNIX, SOCK_STREAM, 0, com2) != 0 ||
      socketpair(AF_UNIX, SOCK_STREAM, 0, com3) != 0 || pipe(report) != 0) {
    Fail("no socketpair");
  }
  setenv("VORTAN_COM1", ("fd:" + std::to_string(com1[0])).c_str(), 1);
  setenv("VORTAN_COM2", ("fd:" + std::to_string(com2[0])).c_str(), 1);
  setenv("VORTAN_COM3", ("fd:" + std::to_string(com3[0])).c_str(), 1);
  setenv("VORTAN_CONSOLE", "none", 1);
  platform::StartPlatform(argc, argv);
  InitSerial();

  TransmitWithPortWrite(com1[1], report);
  TransmitWithWrite(com1[0], com1[1], report, 1);
  TransmitWithWrite(com1[0], com1[1], report, 4096);
  ReceiveWithPortRead(2, com2[1], report, false);
  ReceiveWithPortRead(3, com3[1], report, true);

  std::printf("serial_bench: %u bytes per transmit run, %u per receive run, AF_UNIX socketpair, 115200 8N1"
              " (a receiving line carries 11,520 B/s)\n\n",
              kTotal, kReceiveTotal);
  std::printf("%-40s %8s %12s  %s\n", "run", "seconds", "bytes/s", "notes");
  for (const Row& row : Rows) {
    std::printf("%-40s %8.3f %12.0f  %s\n", row.what.c_str(), row.seconds, row.bytes / row.seconds, row.notes.c_str());
  }
  std::printf("\nthroughput of PortWrite against write(): %.3f of 1-byte calls, %.4f of 4096-byte calls\n",
              Rows[1].seconds / Rows[0].seconds, Rows[2].seconds / Rows[0].seconds);
  std::fflush(stdout);
  platform::EndProgram(0);
}
