// The service point: pump the lines, compute the interrupt lines, deliver.
#include "platform/pc/delivery.h"

#include <algorithm>

#include "platform/internal.h"
#include "platform/pc/machine.h"
#include "platform/wait.h"

namespace platform::pc {

namespace {

// Bounds that keep one platform call finite even for a handler that never
// clears its source: the rest waits for the next call.
constexpr int kMostPumpSteps = 1'000'000;
constexpr int kMostDeliveries = 64;
constexpr int kDeepestNesting = 8;

// A handler's run: the flags pushed and IF cleared on entry, popped on the
// way out (also when a test's ProgramEnded passes through). Flags pushed
// with IF clear would be an interrupt taken while held off: counted, for
// the tests' invariant.
struct HandlerScope {
  explicit HandlerScope(Machine& machine) : machine(machine) {
    if (!machine.interruptFlag) ++machine.deliveredWhileHeld;
    machine.interruptFlag = false;
    ++machine.handlerDepth;
  }
  ~HandlerScope() {
    --machine.handlerDepth;
    machine.interruptFlag = true;
  }
  HandlerScope(const HandlerScope&) = delete;
  HandlerScope& operator=(const HandlerScope&) = delete;
  Machine& machine;
};

struct PumpScope {
  explicit PumpScope(Machine& machine) : machine(machine) { machine.pumping = true; }
  ~PumpScope() { machine.pumping = false; }
  PumpScope(const PumpScope&) = delete;
  PumpScope& operator=(const PumpScope&) = delete;
  Machine& machine;
};

// What a UART shows the lines' pump: a change of any of it between two
// pumps is a touch.
uint64_t WhatThePumpSees(const Uart16450& uart) {
  const uint8_t lsr = uart.lsr & (kLsrDr | kLsrThre | kLsrTemt);
  return uint64_t{uart.ier} | uint64_t{uart.lcr} << 8 | uint64_t{uart.mcr} << 16 | uint64_t{lsr} << 24 |
         uint64_t{uart.shifting} << 32 | uint64_t{uart.dll} << 40 | uint64_t{uart.dlm} << 48;
}

bool PumpLines(Machine& machine) {
  PumpScope scope(machine);
  machine.shortcuts.touched = false;
  bool more = false;
  for (Com& com : machine.coms) {
    if (LineAnswers(com)) more = PumpLine(com) || more;
  }
  if (machine.shortcuts.checked) {
    for (size_t i = 0; i < machine.coms.size(); ++i) {
      machine.shortcuts.pumpedUarts[i] = WhatThePumpSees(machine.coms[i].uart);
    }
  }
  return more;
}

uint8_t HookedIrqs(const Machine& machine) {
  uint8_t hooked = 0;
  for (int irq = 0; irq < 8; ++irq) {
    if (machine.vectors[kPicFirstVector + irq] != nullptr) hooked |= static_cast<uint8_t>(1u << irq);
  }
  return hooked;
}

void Deliver(Machine& machine) {
  for (int delivered = 0; delivered < kMostDeliveries; ++delivered) {
    if (!machine.interruptFlag || machine.handlerDepth >= kDeepestNesting) return;
    UpdateInterruptLines();
    if ((machine.pic.irr & static_cast<uint8_t>(~machine.pic.imr)) == 0) return;  // nothing requested
    const int irq = PicNextInterrupt(machine.pic, HookedIrqs(machine));
    if (irq < 0) return;
    PicAcknowledge(machine.pic, irq);
    const InterruptHandler handler = machine.vectors[kPicFirstVector + irq];
    HandlerScope scope(machine);
    handler();
    internal::NoteInterruptHandled();
  }
}

// Every line that answers moves nothing in a handler's run unless the
// handler's call touched it.
bool AllLinesIdleUntilTouched(const Machine& machine) {
  for (const Com& com : machine.coms) {
    if (LineAnswers(com) && !LineIdleUntilTouched(com)) return false;
  }
  return true;
}

// Until when the next service points would find nothing to do, as things
// are now (line_backend.h).
LineQuiet QuietUntil(Machine& machine) {
  if (machine.callsUntilDelivery > 0) return kLineBusy;
  LineQuiet quiet;
  for (const Com& com : machine.coms) {
    if (!LineAnswers(com)) continue;
    const LineQuiet line = LineQuietUntil(com);
    if (LineBusy(line)) return kLineBusy;
    quiet.untilUs = std::min(quiet.untilUs, line.untilUs);
    quiet.untilHostUs = std::min(quiet.untilHostUs, line.untilHostUs);
  }
  UpdateInterruptLines();
  return (machine.pic.irr & static_cast<uint8_t>(~machine.pic.imr)) == 0 ? quiet : kLineBusy;
}

// The two clocks of a rest (line_backend.h), each read once, when first
// asked, so that a rest and its check under test see the same time.
struct RestClocks {
  uint64_t platformUs = 0;
  uint64_t hostUs = 0;
  bool platformRead = false;
  bool hostRead = false;
};

// Whether a time the lines gave has come.
bool Came(const LineQuiet& quiet, RestClocks& clocks) {
  if (quiet.untilUs != kQuietUntilTouched) {
    if (!clocks.platformRead) clocks.platformUs = internal::MonotonicUs();
    clocks.platformRead = true;
    if (clocks.platformUs >= quiet.untilUs) return true;
  }
  if (quiet.untilHostUs != kQuietUntilTouched) {
    if (!clocks.hostRead) clocks.hostUs = internal::HostMonotonicUs();
    clocks.hostRead = true;
    if (clocks.hostUs >= quiet.untilHostUs) return true;
  }
  return false;
}

// The rest of a settled machine holds until its times come, and under test
// only while the machine, as it is now, would rest at least as long: one
// that a change should have ended or shortened is counted, and not taken.
bool StaysSettled(Machine& machine) {
  const LineQuiet quiet = machine.shortcuts.quiet;
  RestClocks clocks;
  if (LineBusy(quiet) || Came(quiet, clocks)) return false;
  if (!machine.shortcuts.checked) return true;
  const LineQuiet now = QuietUntil(machine);
  const bool asLong = now.untilUs >= quiet.untilUs && now.untilHostUs >= quiet.untilHostUs;
  if (!LineBusy(now) && !Came(now, clocks) && asLong) return true;
  ++machine.shortcuts.missed;
  return false;
}

// A handler's service point skips the pump when its call touched nothing
// the lines look at: under test, only while no UART shows the pump
// anything new since the last pump. One that should have pumped is
// counted, and pumps.
bool SkipsThePump(Machine& machine) {
  if (machine.shortcuts.touched || !AllLinesIdleUntilTouched(machine)) return false;
  if (!machine.shortcuts.checked) return true;
  for (size_t i = 0; i < machine.coms.size(); ++i) {
    if (machine.shortcuts.pumpedUarts[i] != WhatThePumpSees(machine.coms[i].uart)) {
      ++machine.shortcuts.missed;
      return false;
    }
  }
  return true;
}

}  // namespace

void InstallServiceHook() {
  SetServiceHook(&RunService);
  ThePc().hookInstalled = true;
}

void UpdateInterruptLines() {
  Machine& machine = ThePc();
  uint8_t lines = 0;
  for (const Com& com : machine.coms) {
    if (LineAnswers(com) && UartInterruptLine(com.uart)) lines |= static_cast<uint8_t>(1u << com.irq);
  }
  PicSetLines(machine.pic, lines);
}

void RunService() {
  Machine& machine = ThePc();
  if (machine.pumping) return;
  if (machine.handlerDepth == 0) ++machine.serviceRuns;  // nested runs belong to the outer one
  if (StaysSettled(machine)) {
    ++machine.shortcuts.rests;
    return;
  }
  bool deliver = true;
  if (machine.callsUntilDelivery > 0) deliver = --machine.callsUntilDelivery == 0;
  // Paced lines move on by one event per step at the outer run only (a
  // nested run, inside a handler, pumps once, and not at all when the
  // handler's call touched nothing a line in batches looks at).
  const bool stepping = machine.handlerDepth == 0;
  if (!stepping && SkipsThePump(machine)) {
    if (deliver) Deliver(machine);
    return;
  }
  for (int step = 0; step < kMostPumpSteps; ++step) {
    const bool more = PumpLines(machine);
    if (deliver) Deliver(machine);
    if (!more || !stepping) break;
  }
  if (stepping) machine.shortcuts.quiet = QuietUntil(machine);  // the outer run: a handler's runs see its work under way
}

void ServiceAtCall() {
  if (ThePc().handlerDepth > 0) {
    RunService();
  } else {
    ServicePoint();
  }
}

}  // namespace platform::pc
