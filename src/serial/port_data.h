// The foreground's data path of an open port: queueing bytes for the
// transmitter, taking received bytes, counting and flushing the rings.
// Each expects the number of an open port.
#pragma once

#include <cstdint>

// Sends `byte`: straight to the UART when the transmitter is idle and
// allowed, otherwise into the transmit ring. While the ring is full it
// waits (sleeping in the platform) up to TxTimeoutMs; if the ring is still
// full then, LineStatus becomes 80h, the ErrorHandler is called, the byte
// is dropped and false is returned.
bool PortWrite(uint16_t port, uint8_t byte);

// Takes the next received byte into `byte`; false (and `byte` unchanged)
// when the ring is empty. Either way, when the driver had stopped the
// remote and the ring now holds fewer than RxSize div 2 bytes, the remote
// is let go on (PortResumeRx).
bool PortRead(uint16_t port, uint8_t& byte);

// True when received bytes are waiting.
bool PortRxReady(uint16_t port);

// Bytes waiting in the transmit ring.
uint16_t PortTxCount(uint16_t port);

// Drops every received byte and lets the remote send again.
void PortFlushRx(uint16_t port);
