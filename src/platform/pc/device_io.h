// The host's calls on a tty behind a UART (line_device.cpp): a device path
// (/dev/ttyS0, /dev/ttyUSB0, a pty's slave) or a tty handed over as fd:N.
//
// A path is opened with O_NONBLOCK and O_NOCTTY; a handed-over tty is left
// as the board opened it (its reads and writes poll first if it blocks),
// except that a blocking one without modem lines (a pty) is used through a
// second, non-blocking open of the same tty, and both close at a hang-up.
// Either way HUPCL is cleared at once, so a port closed with DTR up keeps
// the call, and CLOCAL set. Once the UART is programmed the tty is raw,
// with the speed the divisor latch gives and the frame LCR gives.
//
// The speed: the standard rate nearest to what the divisor gives, through
// termios; where that is not the exact speed, the exact one through
// termios2 (device_speed.cpp). A device that refuses the exact speed keeps
// the nearest standard rate, and the line says what it runs at.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/pc/line.h"
#include "platform/pc/uart16450.h"

namespace platform::pc {

// A tty as the line holds it.
struct DeviceHandle {
  int fd = -1;            // the descriptor the line uses
  int handedFd = -1;      // a blocking fd:N opened again without blocking: the one handed over
  bool ownsFd = false;    // `fd` was opened here (from a path, or again from fd:N), not handed over
  bool blocking = false;  // handed over without O_NONBLOCK: each read and write polls first
  bool modemLines = false;  // the device reports CTS, DSR and DCD and carries DTR and RTS
};

// The change counts of a tty's modem inputs (TIOCGICOUNT).
struct ModemCounts {
  int cts = 0;
  int dsr = 0;
  int ri = 0;
  int dcd = 0;
  bool operator==(const ModemCounts&) const = default;
};

// False (and nothing kept open) where it is not a tty that can be used.
bool DeviceOpenPath(DeviceHandle& device, const std::string& path);
// A handed-over tty; false when it is not a tty open for reading and
// writing. A blocking tty without modem lines (a pty) is opened again
// through the descriptor itself, without blocking, so its writes take
// whole batches.
bool DeviceOpenDescriptor(DeviceHandle& device, int fd);
// Raw, the frame LCR gives, and the speed the divisor gives (exact where
// the device takes it, else the nearest standard rate); gives the speed.
LineSpeed DeviceApplyLineControl(int fd, const Uart16450& uart);
void DeviceApplyModemOutputs(int fd, bool dtr, bool rts);
bool DeviceModemInputs(int fd, uint8_t& msrLines);    // false when the device refuses
bool DeviceModemCounts(int fd, ModemCounts& counts);  // false when it keeps none
long DeviceOutputQueued(int fd);  // bytes the kernel still holds for sending
// kIoWouldBlock, kIoEnded (line_io.h) or the bytes moved.
long DeviceRead(const DeviceHandle& device, uint8_t* bytes, size_t length);
long DeviceWrite(const DeviceHandle& device, const uint8_t* bytes, size_t length);
void DeviceClose(int fd);
// The other side of the tty has hung up (a pty's master closed).
bool DeviceHungUp(int fd);

// device_speed.cpp: a speed the standard rates lack, through termios2.
// Gives the speed the device runs at afterwards, or 0 when it refused.
uint32_t DeviceSetExactSpeed(int fd, uint32_t bitsPerSecond);
uint32_t DeviceSpeed(int fd);  // the output speed now, in bits per second; 0 when unknown

}  // namespace platform::pc
