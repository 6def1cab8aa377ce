// A far end that a test feeds and drains, behind a UART in place of a real
// line (the test platform's testing_line.h carries it out, testing_line.cpp):
// the bytes (and breaks) on the wire, the bytes sent, the modem lines it
// drives, and, when asked, the timing of a real line at the programmed
// speed on the test clock.
//
// Paced lines move on in time only at the service point's own steps, not
// in the runs nested in a handler: a handler that reads RBR meets the next
// byte at the next step, as a CPU far faster than the line would.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "platform/pc/line.h"

namespace platform::pc {

constexpr int kScriptedBreak = 256;  // a break on the wire, among the bytes

struct ScriptedLine {
  std::deque<int> wire;  // bytes (and breaks) sent by the far end, not yet received
  std::string sent;      // bytes the UART has put on the wire, not yet taken
  bool paced = false;
  bool transmitPaced = false;
  uint64_t nextArrivalUs = 0;  // paced: when the next byte arrives; 0 while not timed
  uint64_t shiftEndsUs = 0;    // paced transmit: when the byte being sent is out
  uint64_t lastEndUs = 0;      // paced transmit: when the byte before was out
  uint64_t lastEndRun = 0;     // and in which service point that was seen
  bool closing = false;        // DCD falls once the wire is read empty
  uint8_t lines = kMsrCts | kMsrDsr | kMsrDcd;
};

// Plugs a scripted far end in behind `com`, connected (CTS, DSR and DCD high).
void AttachScripted(Com& com);
// The scripted far end behind `com`, or nullptr when something else is.
ScriptedLine* ScriptedLineOf(Com& com);
// The UART takes what the wire brings: programmed, receive interrupt on.
bool ScriptedConnected(const Com& com);

}  // namespace platform::pc
