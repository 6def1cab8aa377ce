// What is plugged into a UART: a line backend is one table of steps, the
// same for every line of its kind, and a record of its own for each line
// (the context the steps find in Line::context). The chip's side never
// learns what kind of line it drives; line.cpp runs the steps, and each
// backend (line_socket, line_device, line_scripted) fills in its table.
#pragma once

#include <cstdint>

namespace platform::pc {

struct Com;

// Until when a line has nothing to do (LineBackend::quietUntil), in
// microseconds on two clocks: the platform's monotonic clock (the test
// clock under test: a byte the receive pace holds back) and the host's
// (what runs in real time whatever the test clock does: the next read
// after one that found nothing). The line is quiet until the earlier of
// the two comes; either kBusyNow means it has work now.
constexpr uint64_t kBusyNow = 0;                   // there is work now, or the line moves by the clock itself
constexpr uint64_t kQuietUntilTouched = UINT64_MAX;  // nothing timed waits

struct LineQuiet {
  uint64_t untilUs = kQuietUntilTouched;      // the platform's monotonic clock
  uint64_t untilHostUs = kQuietUntilTouched;  // the host's monotonic clock
};

constexpr LineQuiet kLineBusy{kBusyNow, kBusyNow};
inline bool LineBusy(const LineQuiet& quiet) { return quiet.untilUs == kBusyNow || quiet.untilHostUs == kBusyNow; }

// What the idle wait is to watch for a line: a host descriptor and its
// poll(2) events, or no descriptor (-1).
struct LineWatch {
  int fd = -1;
  short events = 0;
  bool operator==(const LineWatch&) const = default;
};

// Every step takes the COM port whose line it is. Those marked "may be
// nullptr" are left out by a backend that has nothing to do there. One
// fact a backend sets in the line itself as it attaches, since every
// handler's service point asks for it: Line::idleUntilTouched.
struct LineBackend {
  // One turn of the line: bytes between the line and the UART, the modem
  // inputs, timed work. True when more is due at once (the service point
  // then delivers interrupts and pumps again).
  bool (*pump)(Com& com);
  // The UART was programmed, or LCR written since: the frame and the speed
  // its registers give. May be nullptr.
  void (*lineControl)(Com& com);
  // MCR was written: DTR and RTS as the line record has them now. May be
  // nullptr.
  void (*modemOutputs)(Com& com);
  // MCR went to DTR and OUT2 both off. May be nullptr.
  void (*hangUp)(Com& com);
  // The CPU is about to read MSR (a driver that polls the modem inputs).
  // May be nullptr.
  void (*lookAtModemInputs)(Com& com);
  // What has been gathered for the far end goes to the host now; true when
  // anything went. May be nullptr.
  bool (*flush)(Com& com);
  // What the idle wait should watch for the line now, and what the line
  // does when the host reports it ready. Both may be nullptr (nothing to
  // watch).
  LineWatch (*watch)(const Com& com);
  void (*ready)(Com& com);
  // Until when a service point would find nothing to do on the line,
  // unless the program touches its UART or the host reports the line ready
  // (LineQuiet). May be nullptr (always busy).
  LineQuiet (*quietUntil)(const Com& com);
  // Detaches the line: its descriptors closed or given back, its record
  // cleared.
  void (*close)(Com& com);
};

}  // namespace platform::pc
