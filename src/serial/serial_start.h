// The serial driver's start-up step.
#pragma once

// Start-up: every port closed with the defaults of serial_port.h (Irq, Vector and Base
// from the COM table), every group free, PortOpenError kPortOpened, and the exit step
// installed that closes every port still open (dropping DTR). Before
// OpenPort a user may change a port's flow-control flags, ring sizes and
// handlers, and supply its own rings (never freed by the driver).
void InitSerial();
