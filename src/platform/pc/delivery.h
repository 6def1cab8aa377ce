// The service point of the simulated PC, which runs at every platform call.
//
// Each run pumps every line (bytes between the line and its UART, the modem
// inputs, transmit pacing), looks at the UARTs' interrupt lines, and, while
// the interrupt flag is set, delivers what the 8259 lets through: the IRQ
// is acknowledged and its vector's handler called with the flag clear;
// when the handler returns the flag is set again (its iret), and the lines
// are looked at again, so a source still pending is delivered once more.
// An IRQ whose vector is empty stays pending. A handler that allows
// interrupts can be interrupted by a higher-priority IRQ at its next
// platform call: the nested run happens there.
#pragma once

#include "platform/pc/machine.h"

namespace platform::pc {

// Installs RunService as the platform's service hook.
void InstallServiceHook();

// Installs the hook unless it is.
inline void EnsureServiceHook() {
  if (!ThePc().hookInstalled) InstallServiceHook();
}

// The hook: one service point.
void RunService();

// The platform call's own service point: ServicePoint (signals included)
// from the program, RunService directly from inside a handler, where the
// platform's hook does not run again.
void ServiceAtCall();

// Sets the 8259's requests from the UARTs' interrupt lines as they are now.
void UpdateInterruptLines();

}  // namespace platform::pc
