// The modem inputs of a tty that reports them, looked at at a bounded rate
// and latched into MSR as the chip latches a change (device_modem.cpp).
// ModemFollow runs at every pump; ModemHoldsThr before THR's byte moves on
// to the shift register (true when a change was latched, so the
// modem-status interrupt is served before the byte starts); ModemLookForRead
// before the CPU reads MSR, for a driver that polls MSR with the
// modem-status interrupt off.
#pragma once

#include "platform/pc/line_device.h"

namespace platform::pc {

void ModemStart(Com& com, DeviceLine& line);
void ModemFollow(Com& com, DeviceLine& line);
bool ModemHoldsThr(Com& com, DeviceLine& line);
void ModemLookForRead(Com& com, DeviceLine& line);

}  // namespace platform::pc
