// Output waits: pacing, the carrier test, and the stall that ends the call.
#include "caller/transmit_wait.h"

#include "caller/caller_state.h"
#include "caller/minutes_left.h"
#include "caller/next_second.h"
#include "caller/port_in_use.h"
#include "platform/clock.h"
#include "platform/wait.h"
#include "serial/serial.h"
#include "util/clock_text.h"

namespace {

// Notes what the ring holds now: empty or shrinking is progress.
void NoteTxCount(uint16_t count) {
  if (count == 0 || count < CallerIo.lastTxCount) CallerIo.stalledMs = 0;
  CallerIo.lastTxCount = count;
}

bool StalledTooLong() {
  if (CallerIo.stalledMs >= kStallLimitMs) return true;
  return CallerIo.stalledMs >= kHeldLimitMs && MinutesLeft() == 0;
}

}  // namespace

void WaitForTransmitter(uint16_t port, PacingLimit limit, CarrierMessage message) {
  // The pacing stopwatch runs from the first look that finds the
  // transmitter held: most characters find it empty and read no clock.
  // The service point the stopwatch's start used to give stays.
  platform::ServicePoint();
  int64_t stamp = 0;
  bool timing = false;
  for (;;) {
    if (!CallerCarrier(port)) CarrierLost(message);
    const uint16_t count = PortTxCount(port);
    NoteTxCount(count);
    if (count == 0 || CallerIo.outputGivenUp) return;
    if (limit == PacingLimit::kSixteenSeconds) {
      if (!timing) {
        StartStopwatch(stamp);
        timing = true;
      } else if (StopwatchElapsed(stamp) > kPacingLimitSeconds) {
        return;
      }
    }
    if (StalledTooLong()) {
      CallerIo.outputGivenUp = true;
      return;
    }
    const uint64_t before = platform::MonotonicMs();
    SleepToNextSecond();
    CallerIo.stalledMs += platform::MonotonicMs() - before;
  }
}

void SendToPort(uint16_t port, uint8_t byte) {
  if (CallerIo.outputGivenUp && PortTxCount(port) != 0) return;
  PortWrite(port, byte);
}

void SendToPortUntilTaken(uint16_t port, uint8_t byte, CarrierMessage message) {
  if (CallerIo.outputGivenUp) {
    SendToPort(port, byte);
    return;
  }
  while (!PortWrite(port, byte) && !CallerIo.outputGivenUp) {
    WaitForTransmitter(port, PacingLimit::kNone, message);
  }
}

void SendPacedToPort(uint16_t port, std::string_view bytes, CarrierMessage message) {
  for (const char c : bytes) {
    WaitForTransmitter(port, PacingLimit::kSixteenSeconds, message);
    SendToPort(port, static_cast<uint8_t>(c));
  }
}
