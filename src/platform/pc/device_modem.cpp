// The modem inputs of a tty that reports them: CTS, DSR, RI and DCD looked
// at on the host at a bounded rate and latched into MSR, where a change
// sets its delta bit and, with the modem-status interrupt enabled, raises
// it, as the chip does when a line moves.
//
// When the lines are looked at:
// - before each byte moves from THR to the shift register, while the
//   modem-status interrupt is on: a change found then is served before the
//   byte starts, so a driver that stops on CTS lets out only the byte
//   being sent and the one in THR;
// - every kHeldLookMs while an input is low (output may be held by it, and
//   its rise must be seen soon), every kQuietLookMs while all are high (a
//   lost carrier is seen within that); the idle wait is asked to wake then;
// - at an MSR read while the modem-status interrupt is off (a driver that
//   polls), at most once a millisecond.
// A look asks for the change counts first (TIOCGICOUNT) and reads the
// lines (TIOCMGET) only when they moved, so an idle look costs one
// request; a line that fell and rose between two looks still latches its
// delta. A device that keeps no counts has its lines read at every look.
// A device that refuses to give its lines has lost its carrier.
#include "platform/pc/device_modem.h"

#include "platform/clock.h"
#include "platform/wait.h"

namespace platform::pc {

namespace {

constexpr uint64_t kQuietLookMs = 100;
constexpr uint64_t kHeldLookMs = 4;
constexpr uint64_t kShortestReadGapMs = 1;
constexpr uint8_t kFlowLines = kMsrCts | kMsrDsr | kMsrDcd;

bool Watching(const DeviceLine& line) {
  return line.device.modemLines && line.stream.open && !line.stream.farEndGone;
}

bool InterruptWatches(const Com& com) { return com.line.programmed && (com.uart.ier & kIerModemStatus); }

void Schedule(const Com& com, ModemSampling& modem, uint64_t now) {
  const bool allHigh = (com.uart.msr & kFlowLines) == kFlowLines;
  modem.nextMs = now + (allHigh ? kQuietLookMs : kHeldLookMs);
}

// While the modem-status interrupt is on, the idle wait wakes for the next look.
void AskWake(const Com& com, ModemSampling& modem) {
  if (!InterruptWatches(com) || modem.wakeAskedMs == modem.nextMs) return;
  WakeBy(modem.nextMs);
  modem.wakeAskedMs = modem.nextMs;
}

// The inputs that changed between two looks and are back where they were.
uint8_t FlippedBetweenLooks(const ModemCounts& before, const ModemCounts& now, uint8_t levelsChanged) {
  uint8_t flipped = 0;
  if (now.cts != before.cts && !(levelsChanged & kMsrCts)) flipped |= kMsrCts;
  if (now.dsr != before.dsr && !(levelsChanged & kMsrDsr)) flipped |= kMsrDsr;
  if (now.ri != before.ri && !(levelsChanged & kMsrRi)) flipped |= kMsrRi;
  if (now.dcd != before.dcd && !(levelsChanged & kMsrDcd)) flipped |= kMsrDcd;
  return flipped;
}

// Looks at the lines now; true when MSR changed.
bool Look(Com& com, DeviceLine& line) {
  ModemSampling& modem = line.modem;
  const int fd = line.device.fd;
  const uint64_t now = MonotonicMs();
  modem.lastMs = now;
  ModemCounts counts;
  const bool counted = !modem.countsRefused && DeviceModemCounts(fd, counts);
  if (!counted) modem.countsRefused = true;
  if (counted && modem.sampled && counts == modem.counts) {
    Schedule(com, modem, now);
    return false;
  }
  uint8_t lines = 0;
  if (!DeviceModemInputs(fd, lines)) lines = 0;
  const uint8_t before = com.uart.msr;
  if (counted && modem.sampled) {
    const uint8_t flipped = FlippedBetweenLooks(modem.counts, counts, (before ^ lines) & kMsrLines);
    if (flipped != 0) UartSetModemInputs(com.uart, static_cast<uint8_t>((before & kMsrLines) ^ flipped));
  }
  UartSetModemInputs(com.uart, lines);
  modem.counts = counts;
  modem.sampled = true;
  Schedule(com, modem, now);
  return com.uart.msr != before;
}

}  // namespace

void ModemStart(Com& com, DeviceLine& line) {
  ModemSampling& modem = line.modem;
  modem = ModemSampling{};
  const int fd = line.device.fd;
  modem.countsRefused = !DeviceModemCounts(fd, modem.counts);
  uint8_t lines = 0;
  if (!DeviceModemInputs(fd, lines)) lines = 0;
  UartInitModemInputs(com.uart, lines);
  modem.sampled = true;
  modem.lastMs = MonotonicMs();
  modem.nextMs = modem.lastMs + kQuietLookMs;
}

void ModemFollow(Com& com, DeviceLine& line) {
  if (!Watching(line)) return;
  if (MonotonicMs() >= line.modem.nextMs) Look(com, line);
  AskWake(com, line.modem);
}

bool ModemHoldsThr(Com& com, DeviceLine& line) {
  ModemSampling& modem = line.modem;
  if (Watching(line) && InterruptWatches(com) && !modem.sampledForThr) {
    modem.sampledForThr = true;
    if (Look(com, line)) return true;
  }
  modem.sampledForThr = false;  // the byte moves on; the next one is looked at afresh
  return false;
}

void ModemLookForRead(Com& com, DeviceLine& line) {
  if (!Watching(line) || InterruptWatches(com)) return;
  const ModemSampling& modem = line.modem;
  if (modem.sampled && MonotonicMs() - modem.lastMs < kShortestReadGapMs) return;
  Look(com, line);
}

}  // namespace platform::pc
