// The simulated PC as one record, wired like parts on a breadboard: four
// COM ports (UART and line), the 8259, the vector table and the CPU's
// interrupt flag. pc.cpp owns it; the other files of pc/ reach it here.
#pragma once

#include <array>
#include <cstdint>

#include "platform/pc.h"
#include "platform/pc/line.h"
#include "platform/pc/pic8259.h"

namespace platform::pc {

// The service point's two shortcuts (delivery.cpp), written only there
// and by Unsettle.
struct ServiceShortcuts {
  // The last service point left nothing to move: no byte on its way, no
  // interrupt requested. Until something is unsettled, or a time the lines
  // gave comes (line_backend.h), a service point has nothing to do.
  LineQuiet quiet = kLineBusy;
  // The program or the host has touched what the lines' pump looks at
  // since the last pump (a register write, RBR read, a line seen ready);
  // a handler's service point that follows no touch skips the pump.
  bool touched = true;
  // Under test (set by the test reset) every shortcut taken is checked
  // against the machine as it is: those a change should have ended (an
  // Unsettle forgotten) are counted here, and the service point does its
  // whole work instead.
  bool checked = false;
  uint32_t missed = 0;
  std::array<uint64_t, 4> pumpedUarts{};  // what each UART showed the last pump, under test
  uint64_t rests = 0;  // service points that found the machine settled, for the tests
};

struct Machine {
  std::array<Com, 4> coms;  // COM1..COM4
  Pic8259 pic;
  std::array<InterruptHandler, 256> vectors{};
  bool interruptFlag = true;
  int handlerDepth = 0;           // handlers running, nested ones counted
  bool pumping = false;           // lines are being pumped or opened: no service starts
  uint32_t callsUntilDelivery = 0;  // fault injection: deliver only from this call on; 0 = every call
  uint32_t deliveredWhileHeld = 0;  // invariant check: handlers entered with the flag clear
  bool hookInstalled = false;
  uint64_t serviceRuns = 0;         // service points run from the program (not nested ones)
  ServiceShortcuts shortcuts;
};

// Something a service point must look at has changed: the next one does
// its whole work. Called where such a change is made, and nowhere else:
// pc.cpp for the CPU's accesses, line.cpp for what the host reports about
// a line and for the flushes, testing_line.cpp for the test's switches.
// The backends never call it; their state changes outside a service point
// only through line.cpp.
inline void Unsettle(Machine& machine) {
  machine.shortcuts.quiet = kLineBusy;
  machine.shortcuts.touched = true;
}

// The one machine (pc.cpp); inline, as every platform call reaches it.
extern Machine ThePcState;
inline Machine& ThePc() { return ThePcState; }

// The COM port whose registers include I/O port `port`, or nullptr.
Com* ComAtPort(uint16_t port);
// COM `number` (1..4), or nullptr.
Com* ComNumber(int number);

}  // namespace platform::pc
