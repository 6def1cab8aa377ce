// The wait for the caller's transmit ring to empty before each character
// of output, and the bytes handed to the port after it.
//
// A transmitter that takes nothing (the caller sent XOFF or holds CTS)
// must not hold the node: while an output wait finds the ring neither
// empty nor shrinking, the time it spends there adds up, across
// characters and texts, until the transmitter takes a byte again. When
// that adds up to kStallLimitMs, or to kHeldLimitMs while the caller's time
// is used up, the output is given up: from then on no output waits, and
// the bytes the transmitter cannot take are dropped. The text under way
// still shows on the local screen; then the output operation ends the call
// with HangUp.
#pragma once

#include <cstdint>
#include <string_view>

#include "caller/carrier_lost.h"

constexpr int32_t kPacingLimitSeconds = 15;  // a paced wait ends once more than this has passed
constexpr uint64_t kStallLimitMs = 180000;   // output waits without progress that end the call
constexpr uint64_t kHeldLimitMs = 1000;      // the same once the caller's time is used up

enum class PacingLimit {
  kSixteenSeconds,  // hand the character over after more than 15 whole seconds
  kNone,            // wait as long as the carrier stays and the transmitter moves
};

// Waits until the transmit ring of the open port `port` is empty, sleeping
// in the platform. Tests the carrier before each look: when it is gone,
// ends the program with `message`. Returns at once once the output is
// given up.
void WaitForTransmitter(uint16_t port, PacingLimit limit, CarrierMessage message);

// PortWrite of `byte` once; after the output was given up only when the
// ring is empty (the byte can still go out), else the byte is dropped.
void SendToPort(uint16_t port, uint8_t byte);

// As SendToPort, but a byte that PortWrite refuses is offered again, after
// another WaitForTransmitter, until it is taken or the output is given up.
void SendToPortUntilTaken(uint16_t port, uint8_t byte, CarrierMessage message);

// Each byte of `bytes` through SendToPort, after a WaitForTransmitter with
// the 16-second pacing limit: the port side of SendPortOnly.
void SendPacedToPort(uint16_t port, std::string_view bytes, CarrierMessage message);
