// What is plugged into a UART: a line backend is one table of steps, the
// same for every line of its kind, and a record of its own for each line
// (the context the steps find in Line::context). The chip's side never
// learns what kind of line it drives; line.cpp runs the steps, and each
// backend (line_socket, line_device, line_scripted) fills in its table.
#pragma once

#include <cstdint>

namespace platform::pc {

struct Com;

// What LineBackend::quietUntil gives besides a time.
constexpr uint64_t kBusyNow = 0;                   // there is work now, or the line moves by the clock itself
constexpr uint64_t kQuietUntilTouched = UINT64_MAX;  // nothing timed waits

// What the idle wait is to watch for a line: a host descriptor and its
// poll(2) events, or no descriptor (-1).
struct LineWatch {
  int fd = -1;
  short events = 0;
  bool operator==(const LineWatch&) const = default;
};

// Every step takes the COM port whose line it is. Those marked "may be
// nullptr" are left out by a backend that has nothing to do there.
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
  // Until when (the monotonic clock in microseconds) a service point would
  // find nothing to do on the line, unless the program touches its UART or
  // the host reports the line ready: kBusyNow, a time, or
  // kQuietUntilTouched. May be nullptr (always busy).
  uint64_t (*quietUntil)(const Com& com);
  // True when a pump from inside a handler would move nothing unless the
  // handler's call touched the UART: the line's timed work waits for the
  // service point's own run. May be nullptr (false).
  bool (*idleUntilTouched)(const Com& com);
  // Detaches the line: its descriptors closed or given back, its record
  // cleared.
  void (*close)(Com& com);
};

}  // namespace platform::pc
