// The steps of a line whatever its backend: when the UART is programmed,
// what MCR drives, when it hangs up, and which backend moves the bytes.
#include "platform/pc/line.h"

namespace platform::pc {

namespace {

bool HangsUp(uint8_t before, uint8_t after) {
  constexpr uint8_t kUp = kMcrDtr | kMcrOut2;
  return (before & kUp) != 0 && (after & kUp) == 0;
}

void ApplyModemOutputs(const Line& line) {
  if (line.kind == LineKind::kDevice && line.stream.open) {
    DeviceApplyModemOutputs(line.device, line.stream.fd, line.dtr, line.rts);
  }
}

void ApplyLineControl(Com& com) {
  if (com.line.kind == LineKind::kDevice) com.line.device.speed = DeviceApplyLineControl(com.line.stream.fd, com.uart);
}

}  // namespace

bool PumpLine(Com& com) {
  switch (com.line.kind) {
    case LineKind::kScripted:
      return ScriptedPump(com);
    case LineKind::kDevice:
    case LineKind::kSocket:
      return StreamPump(com);
    default:
      return false;
  }
}

void ModemControlWritten(Com& com, uint8_t mcrBefore) {
  Line& line = com.line;
  const uint8_t mcr = com.uart.mcr;
  if (!line.programmed) {
    if (!(mcr & kMcrOut2)) return;
    line.programmed = true;
    // LCR and the divisor may have been written earlier, when LineControlWritten ignored them, so
    // they are applied now.
    ApplyLineControl(com);
  }
  line.dtr = (mcr & kMcrDtr) != 0;
  line.rts = (mcr & kMcrRts) != 0;
  ApplyModemOutputs(line);
  if (HangsUp(mcrBefore, mcr)) {
    ++line.hangUps;
    if (line.kind == LineKind::kDevice || line.kind == LineKind::kSocket) StreamHangUp(com);
  }
}

void LineControlWritten(Com& com) {
  if (com.line.programmed) ApplyLineControl(com);
}

void RefreshModemInputs(Com& com) { ModemLookForRead(com); }

void CloseLine(Com& com) {
  // StreamClose needs the kind and descriptor, which the reset below wipes.
  if (com.line.kind == LineKind::kDevice || com.line.kind == LineKind::kSocket) StreamClose(com);
  com.line = Line{};
}

}  // namespace platform::pc
