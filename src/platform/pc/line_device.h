// A tty behind a UART (device_io.h): a device path, or a tty handed over
// as fd:N; a stream line (stream_line.h). Where the device reports its
// modem lines (TIOCMGET), DTR and RTS follow MCR, CTS, DSR, RI and DCD come
// from it (device_modem.cpp), and it paces the bytes itself; a pty reports
// none, reads CTS, DSR and DCD high while it is open, and sends in
// batches. A hang-up drops DTR on a device with modem lines and closes a
// pty's descriptor. The device runs at the speed the divisor latch gives,
// or says what it runs at instead (LineSpeed).
#pragma once

#include <cstdint>
#include <string>

#include "platform/pc/device_io.h"
#include "platform/pc/line.h"
#include "platform/pc/stream_line.h"

namespace platform::pc {

// The modem inputs of a tty that reports them: when they were last looked
// at, and the counts seen then.
struct ModemSampling {
  uint64_t lastMs = 0;          // the last look, on the platform's monotonic clock
  uint64_t nextMs = 0;          // when the next timed look is due
  uint64_t wakeAskedMs = 0;     // the idle wait has been asked to wake then
  bool sampled = false;         // looked at once at least
  bool countsRefused = false;   // the device keeps no change counts: every look reads the lines
  ModemCounts counts;
  bool sampledForThr = false;   // looked at for the byte now waiting in THR
};

struct DeviceLine {
  StreamLine stream;  // its descriptor is device.fd
  DeviceHandle device;
  ModemSampling modem;
};

// Plugs the tty at `path`, or the handed-over tty `fd`, in behind `com`;
// false (nothing plugged in) when it is not a tty that can be used.
bool AttachDevicePath(Com& com, const std::string& path, bool telnet);
bool AttachDeviceDescriptor(Com& com, int fd, bool telnet);

}  // namespace platform::pc
