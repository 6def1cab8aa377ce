// The interrupt side of the driver: the four entry stubs that hooked
// vectors point at, and the service routine that empties every pending
// event of every port in a group into the rings.
#pragma once

#include <cstdint>

#include "platform/pc.h"

// The entry stub of group `group` (1..4): it runs PortService(group). On a
// PC a stub also saves the registers and loads the data segment; here the
// platform calls the handler as a function and returns from the interrupt
// when it returns.
platform::InterruptHandler GroupEntryStub(uint8_t group);

// Serves group `group`: allows interrupts, moves the group's start position
// on by one, serves each of its ports from there round (every port until
// its IIR shows nothing pending), then holds off interrupts and sends the
// 8259 its end of interrupt.
void PortService(uint8_t group);
