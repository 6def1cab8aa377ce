// The line behind each COM port's UART: what the UART drives onto it, the
// backend plugged into it (line_backend.h), and the steps the simulated PC
// runs on it whatever the backend.
//
// A line is opened at the first access to its UART's registers. Until the
// program has programmed the UART (its first write of MCR with OUT2 on)
// the UART is not connected: nothing is read from the line, no byte is
// sent (a byte written to THR is dropped), no line setting changes and
// nothing is hung up. Once programmed, DTR and RTS follow MCR, and MCR
// going to DTR and OUT2 both off from any value with either on is a
// hang-up. The line is read only while the UART's receive interrupt is
// enabled (IER bit 0) and RBR is empty, so what the caller sends once the
// port is closed stays in the connection.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/pc/line_backend.h"
#include "platform/pc/uart16450.h"

namespace platform::pc {

// The speed a line with a speed of its own runs at (a tty), and whether it
// is the one the divisor asks for; both 0 on a line without one.
struct LineSpeed {
  uint32_t wanted = 0;   // bits per second the divisor latch gives
  uint32_t running = 0;  // what the line took; differs when it refused `wanted`
};

struct Line {
  const LineBackend* backend = nullptr;  // what is plugged in; nullptr: nothing answers
  void* context = nullptr;               // the backend's record for this line
  bool opened = false;  // the first access has looked for the backend VORTAN_COMn names
  // What the UART drives. Until the UART is programmed the line keeps the
  // levels the board left it with (up).
  bool programmed = false;
  bool dtr = true;
  bool rts = true;
  int hangUps = 0;
  LineSpeed speed;           // as its backend last set it
  uint64_t hostReads = 0;    // reads and writes the backend made on the host, for the tests
  uint64_t hostWrites = 0;
  int waitId = 0;            // the idle wait's source for the line, and what it watches now
  LineWatch watching;
  // Set by the backend as it attaches: a pump from inside a handler moves
  // nothing unless the handler's call touched the UART (the line's timed
  // work waits for the service point's own run).
  bool idleUntilTouched = false;
};

struct Com {
  int number = 0;     // 1..4
  uint16_t base = 0;  // I/O address of register 0
  uint8_t irq = 0;
  Uart16450 uart;
  Line line;
};

// True when the UART answers at its address (a backend is plugged in).
inline bool LineAnswers(const Com& com) { return com.line.backend != nullptr; }

// line_config.cpp: VORTAN_COM1 .. VORTAN_COM4 name the backends: a device
// path, or fd:N (a descriptor left open for the door: a connected socket
// or a tty), either with the suffix ",telnet". Unset or empty is
// /dev/ttyS0 .. /dev/ttyS3.
struct LineSetting {
  enum class Kind : uint8_t { kPath, kDescriptor, kInvalid };
  Kind kind = Kind::kInvalid;
  std::string path;  // Path
  int fd = -1;       // Descriptor
  bool telnet = false;
};
LineSetting ParseLineSetting(std::string_view text);
// Plugs in the backend the variable of `com` names; where it cannot be
// opened, nothing is (the UART does not answer).
void OpenLine(Com& com);

// line.cpp: the steps whatever the backend.
//
// AttachLine plugs `backend` with its record `context` into a fresh line
// (whatever was plugged in is closed first); CloseLine takes it out and
// leaves the line as before its first access.
void AttachLine(Com& com, const LineBackend& backend, void* context);
void CloseLine(Com& com);
// Moves bytes between the line and the UART; true when the backend has
// more due at once.
bool PumpLine(Com& com);
void ModemControlWritten(Com& com, uint8_t mcrBefore);
void LineControlWritten(Com& com);  // LCR written with DLAB off
void RefreshModemInputs(Com& com);  // before the CPU reads MSR
// Hands what the line gathered to the host (the program is about to wait,
// or ends).
void FlushLine(Com& com);
// The backend's own answers (line_backend.h), kind-free for the service point.
inline LineQuiet LineQuietUntil(const Com& com) {
  const LineBackend* backend = com.line.backend;
  return backend->quietUntil == nullptr ? kLineBusy : backend->quietUntil(com);
}
inline bool LineIdleUntilTouched(const Com& com) { return com.line.idleUntilTouched; }

}  // namespace platform::pc
