// What the caller's I/O keeps between its operations, apart from the texts
// and flags other modules read (OutputInterrupted, TimeAdjustSeconds, the
// status texts). Set up by InitCallerIO.
#pragma once

#include <cstdint>

struct CallerIoState {
  bool hangingUp = false;      // HangUp is under way: a stall no longer starts it again
  bool outputGivenUp = false;  // the call is ending: bytes the transmitter cannot take are dropped
  bool carrierDropped = false; // the host told of a hang-up (SIGHUP): the carrier reads lost
  uint64_t stalledMs = 0;      // time spent in output waits since the transmitter last took a byte
  uint16_t lastTxCount = 0;    // bytes in the transmit ring at the last look
};

extern CallerIoState CallerIo;
