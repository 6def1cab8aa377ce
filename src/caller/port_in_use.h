// Whether the caller's output and input use a serial port at this moment.
#pragma once

#include <cstdint>

// The caller's COM port while it is open, else 0: local mode (DoorInfo's
// comPort 0), and also before OpenCallerPort and after the port is closed,
// when there is no port to use.
uint16_t CallerPortInUse();

// The carrier of the caller's open port `port`: DCD high, and no hang-up
// told by the host since start-up.
bool CallerCarrier(uint16_t port);
