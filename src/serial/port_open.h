// Opening and closing a COM port: the rings, the UART's speed and framing,
// and joining or leaving the interrupt group that serves the port's vector.
#pragma once

#include <cstdint>

// Opens `port` (1..4) at `speed` (50..115200) with 5..8 data bits, 1 or 2
// stop bits and parity N, O, E, 1 (mark) or 0 (space), in either case. A
// port already open is closed first (DTR falls briefly). The checks run in
// that order, then the ring sizes and the heap; the first to fail leaves
// its code in PortOpenError (see serial_port.h) and false is returned, with
// the port closed and, for ports 1..4, its UART's interrupts and modem
// lines off. On success DTR, RTS and OUT2 are on and all four UART
// interrupts enabled.
bool OpenPort(uint16_t port, int32_t speed, uint16_t dataBits, uint16_t stopBits, char parity);

// Closes an open port (a closed one is left alone): waits for the transmit
// ring to empty, giving up after TxTimeoutMs without progress (LineStatus
// 80h, ErrorHandler called), then switches the UART's interrupts off, drops
// DTR, RTS and OUT2 (a modem hangs up), leaves the group (the last port out
// restores the vector and masks the IRQ) and frees the rings it allocated.
void ClosePort(uint16_t port);

// As ClosePort, but the modem control register is left as it is, so the
// modem keeps the call.
void ClosePortKeepDtr(uint16_t port);
