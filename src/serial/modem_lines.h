// The modem lines of an open port: DTR and RTS driven, the carrier read.
#pragma once

#include <cstdint>

// Raises (on) or lowers DTR or RTS, leaving the other bits of the modem
// control register as they are.
void PortSetDtr(uint16_t port, bool on);
void PortSetRts(uint16_t port, bool on);

// True while DCD is high, read from the modem status register now.
bool PortCarrier(uint16_t port);
