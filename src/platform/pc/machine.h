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
  // The last service point left nothing to move: no byte on its way, no
  // interrupt requested, no read the clock makes due. Until the program
  // touches a port or a vector, or the host reports a line, a service
  // point has nothing to do.
  bool settled = false;
  // The program or the host has touched what the lines' pump looks at
  // since the last pump (a register write, RBR read, a line seen ready).
  bool touched = true;
};

// Something a service point must look at has changed.
inline void Unsettle(Machine& machine) {
  machine.settled = false;
  machine.touched = true;
}

// The one machine (pc.cpp); inline, as every platform call reaches it.
extern Machine ThePcState;
inline Machine& ThePc() { return ThePcState; }

// The COM port whose registers include I/O port `port`, or nullptr.
Com* ComAtPort(uint16_t port);
// COM `number` (1..4), or nullptr.
Com* ComNumber(int number);

}  // namespace platform::pc
