// The flow-control primitives that both the foreground and the service
// routine call. Each expects the number of an open port.
//
// Every byte written straight to the transmit holding register marks the
// transmitter busy (TxIdle false); only a transmit interrupt that finds
// nothing to send marks it idle again. Once a transmission is under way
// every further byte goes through the ring, so bytes keep their order.
#pragma once

#include <cstdint>

// The flow-control bytes.
constexpr uint8_t kXon = 0x11;
constexpr uint8_t kXoff = 0x13;

// Asks the remote to stop sending, by each means that is on: XOFF (sent at
// once when the transmitter is idle, else ahead of the ring's bytes at the
// next transmit interrupt), then DTR low, then RTS low. Nothing when the
// remote is already stopped.
void PortPauseRx(uint16_t port);

// Lets the remote send again: XON, DTR high, RTS high, as PortPauseRx.
// Nothing when the remote was not stopped.
void PortResumeRx(uint16_t port);

// Sets the line holds (CtsHold, DsrHold, DcdHold) from ModemStatus: a
// line held low while its flow control is on. Touches nothing else.
void PortUpdateLineHolds(uint16_t port);

// Allows transmission and, when the transmitter is idle with bytes in the
// ring, restarts it by writing the next byte straight to the UART.
void PortStartTx(uint16_t port);
