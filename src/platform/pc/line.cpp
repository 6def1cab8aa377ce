// The steps of a line whatever its backend: when the UART is programmed,
// what MCR drives, when it hangs up, the idle wait's source, and which
// backend step runs.
//
// A backend's state changes outside a service point only through the
// steps here (the host reporting its descriptor ready, a flush, attaching
// and closing), and each of them tells the service point so (Unsettle):
// no backend has to remember it.
#include "platform/pc/line.h"

#include "platform/pc/machine.h"
#include "platform/wait.h"

namespace platform::pc {

namespace {

bool HangsUp(uint8_t before, uint8_t after) {
  constexpr uint8_t kUp = kMcrDtr | kMcrOut2;
  return (before & kUp) != 0 && (after & kUp) == 0;
}

void LineReady(void* context) {
  Com& com = *static_cast<Com*>(context);
  if (com.line.backend != nullptr && com.line.backend->ready != nullptr) com.line.backend->ready(com);
  Unsettle(ThePc());
}

// Asks the idle wait for what the line watches now; no descriptor when it
// watches nothing, so a closed far end does not keep every wait from
// sleeping.
void UpdateWatch(Com& com) {
  Line& line = com.line;
  if (line.backend == nullptr || line.backend->watch == nullptr) return;
  const LineWatch watch = line.backend->watch(com);
  if (watch == line.watching) return;
  line.watching = watch;
  UpdateWaitSource(line.waitId, WaitSource{watch.fd, watch.events, &LineReady, &com});
}

void ApplyLineControl(Com& com) {
  if (com.line.backend->lineControl != nullptr) com.line.backend->lineControl(com);
}

}  // namespace

void AttachLine(Com& com, const LineBackend& backend, void* context) {
  CloseLine(com);
  Line& line = com.line;
  line.opened = true;
  line.backend = &backend;
  line.context = context;
  if (backend.watch != nullptr) line.waitId = AddWaitSource(WaitSource{-1, 0, &LineReady, &com});
  Unsettle(ThePc());
}

void CloseLine(Com& com) {
  Line& line = com.line;
  if (line.backend != nullptr) line.backend->close(com);
  RemoveWaitSource(line.waitId);
  line = Line{};
  Unsettle(ThePc());
}

bool PumpLine(Com& com) {
  const bool more = com.line.backend->pump(com);
  UpdateWatch(com);
  return more;
}

void ModemControlWritten(Com& com, uint8_t mcrBefore) {
  Line& line = com.line;
  const uint8_t mcr = com.uart.mcr;
  if (!line.programmed) {
    if (!(mcr & kMcrOut2)) return;
    line.programmed = true;
    ApplyLineControl(com);
  }
  line.dtr = (mcr & kMcrDtr) != 0;
  line.rts = (mcr & kMcrRts) != 0;
  if (line.backend->modemOutputs != nullptr) line.backend->modemOutputs(com);
  if (HangsUp(mcrBefore, mcr)) {
    ++line.hangUps;
    if (line.backend->hangUp != nullptr) line.backend->hangUp(com);
    UpdateWatch(com);
  }
}

void LineControlWritten(Com& com) {
  if (com.line.programmed) ApplyLineControl(com);
}

void RefreshModemInputs(Com& com) {
  if (com.line.backend->lookAtModemInputs != nullptr) com.line.backend->lookAtModemInputs(com);
}

void FlushLine(Com& com) {
  const LineBackend* backend = com.line.backend;
  if (backend == nullptr || backend->flush == nullptr || !backend->flush(com)) return;
  Unsettle(ThePc());  // with the batch gone the far end is read by the clock again
  UpdateWatch(com);
}

}  // namespace platform::pc
