// What the tests of real lines do: move bytes through a UART of the
// simulated PC by polling its registers, as a polled driver would, and
// through the far end's descriptor. Each wait is bounded by a few seconds of real time, far
// beyond what a working line needs; nothing is timed.
#pragma once

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <string_view>
#include <thread>

#include "platform/clock.h"
#include "platform/pc.h"
#include "platform/wait.h"
#include "support/uart_driver.h"

namespace line_test {

using Deadline = std::chrono::steady_clock::time_point;

inline Deadline SecondsFromNow(int seconds) {
  return std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
}

inline bool Passed(Deadline deadline) { return std::chrono::steady_clock::now() >= deadline; }

// One round of waiting: the platform's idle wait, and a breath of real
// time for the kernel's side of a pty.
inline void Breathe() {
  platform::IdleWait(1);
  std::this_thread::sleep_for(std::chrono::microseconds(50));
}

inline std::string ReadThroughUart(uint16_t base, size_t count) {
  std::string got;
  const Deadline deadline = SecondsFromNow(5);
  while (got.size() < count && !Passed(deadline)) {
    if (platform::PortIn(base + platform::kLsr) & 0x01) {
      got += static_cast<char>(platform::PortIn(base));
    } else {
      Breathe();
    }
  }
  return got;
}

inline bool WriteThroughUart(uint16_t base, std::string_view bytes) {
  const Deadline deadline = SecondsFromNow(5);
  for (char c : bytes) {
    while (!(platform::PortIn(base + platform::kLsr) & 0x20)) {
      if (Passed(deadline)) return false;
      Breathe();
    }
    platform::PortOut(base, static_cast<uint8_t>(c));
  }
  // Then waits, as a program does once it has sent: an unpaced line hands
  // what it gathered to the host at the wait.
  Breathe();
  return true;
}

// Platform calls in which nobody reads the UART.
inline void IdleCalls(int count) {
  for (int i = 0; i < count; ++i) Breathe();
}

inline std::string ReadFarEnd(int fd, size_t count, int seconds = 5) {
  std::string got;
  const Deadline deadline = SecondsFromNow(seconds);
  while (got.size() < count && !Passed(deadline)) {
    pollfd descriptor{fd, POLLIN, 0};
    if (poll(&descriptor, 1, 10) <= 0) continue;
    char buffer[4096];
    const ssize_t n = read(fd, buffer, std::min(sizeof buffer, count - got.size()));
    if (n <= 0) break;
    got.append(buffer, static_cast<size_t>(n));
  }
  return got;
}

// What waits to be read on `fd` now.
inline int Unread(int fd) {
  int count = 0;
  ioctl(fd, FIONREAD, &count);
  return count;
}

inline std::string AllByteValues() {
  std::string bytes;
  for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
  return bytes;
}

}  // namespace line_test
