// The far ends of COM1's line that the table of line behaviours runs
// against, one for each kind of line a UART can have behind it: the test
// platform's scripted far end, a socket handed over as fd:N, a pty's slave
// named by its path, a pty's slave handed over blocking as fd:N (as a
// board hands it), and the modem-line test line (a pty whose shim answers
// for its modem lines, tests/modem_line). Each kind says what it can show;
// a behaviour it cannot show is skipped for it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "modem_line.h"

namespace lines {

// What a kind of line can show, as bits of FarEndKind::shows.
enum : uint32_t {
  kReadsAhead = 1u << 0,     // no modem lines: held for flow control, it reads the far end ahead
  kModemLines = 1u << 1,     // flow control reaches the far end on DTR and RTS
  kPacedReceive = 1u << 2,   // what reaches the UART keeps the pace of its speed
  kDeviceSpeed = 1u << 3,    // a tty: the divisor's speed is the device's
  kKeepsLastBytes = 1u << 4, // what the far end sent before it hung up is read before the carrier falls
  kDescriptor = 1u << 5,     // a host descriptor the far end reads and writes
  // A far end can keep its bytes in flight (sent, not yet read by the
  // door) below the room the ring has above its XOFF point: a socket whose
  // send buffer is the kernel's least. A pty's kernel side holds more.
  kFewBytesInFlight = 1u << 6,
  // What reaches the far end after its XOFF is bounded by the line: a
  // batch reads the far end before it goes out, a scripted line takes the
  // XOFF at once. A serial device paces its output itself; the modem-line
  // test line is a pty, which does not.
  kBoundsOutputAfterXoff = 1u << 7,
};

struct FarEnd;

struct FarEndKind {
  const char* name;
  uint32_t shows;
  uint8_t linesAfterFarHangUp;  // MSR's CTS, DSR, RI and DCD once the far end has hung up
  uint8_t linesAfterHangUp;     // and once the door has hung up
  void (*plugIn)(FarEnd& far);  // puts the line behind COM1, before its UART's first access
  void (*send)(FarEnd& far, std::string_view bytes);
  std::string (*take)(FarEnd& far);  // what has reached the far end since the last take
  void (*hangUp)(FarEnd& far);       // the far end hangs up
  bool (*sawHangUp)(FarEnd& far);    // the door's hang-up has reached the far end
  void (*unplug)(FarEnd& far);
};

struct FarEnd {
  const FarEndKind* kind = nullptr;
  int fd = -1;      // the far end's descriptor: the other socket, or the pty's master
  int doorFd = -1;  // what the door was handed, where it was handed a descriptor
  std::string slave;  // a pty's slave
  modem_line::ModemLine modem;
};

extern const FarEndKind kScriptedFarEnd;
extern const FarEndKind kSocketFarEnd;
extern const FarEndKind kPtyFarEnd;
extern const FarEndKind kBlockingPtyFarEnd;
extern const FarEndKind kModemLineFarEnd;

// Bytes waiting for the door on its side of the line (not read yet).
int UnreadByTheDoor(const FarEnd& far);

// The output speed of the tty at `path` in bits per second, as termios2
// gives it (slave_speed.cpp, apart from <termios.h>).
uint32_t SlaveSpeed(const std::string& path);

// What reaches the far end, taken while the platform's idle wait runs,
// until `count` bytes have come (at most a few seconds of real time).
std::string TakeAtLeast(FarEnd& far, size_t count);

}  // namespace lines
