// The host's calls on a tty; see device_io.h.
#include "platform/pc/device_io.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <linux/serial.h>

#include <cerrno>
#include <string>

#include "platform/pc/line_io.h"
#include "platform/pc/tty_settings.h"

namespace platform::pc {

namespace {

// The zero timeout makes this a look, never a wait. A hang-up or error also counts as ready, so
// the read or write that follows gets to report it.
bool Ready(int fd, short events) {
  pollfd descriptor{fd, events, 0};
  return poll(&descriptor, 1, 0) > 0;
}

// Takes the tty as found, with the two flags the door's line needs.
bool StartDevice(DeviceHandle& device, int fd) {
  struct termios settings {};
  if (!isatty(fd) || tcgetattr(fd, &settings) != 0) return false;
  settings.c_cflag &= ~static_cast<tcflag_t>(HUPCL);
  settings.c_cflag |= CLOCAL;
  tcsetattr(fd, TCSANOW, &settings);
  int lines = 0;
  // A pty refuses TIOCMGET; DeviceOpenDescriptor relies on this to pick the ttys it opens again.
  device.modemLines = ioctl(fd, TIOCMGET, &lines) == 0;
  return true;
}

}  // namespace

bool DeviceOpenPath(DeviceHandle& device, const std::string& path) {
  // O_NONBLOCK keeps open from waiting for carrier; O_NOCTTY keeps the tty from becoming the
  // process's controlling terminal.
  const int fd = open(path.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  if (!StartDevice(device, fd)) {
    close(fd);
    return false;
  }
  device.fd = fd;
  device.ownsFd = true;
  return true;
}

// The same tty opened again through its descriptor's own link (no name
// is looked up), without blocking; -1 when the host refuses.
int OpenAgainWithoutBlocking(int fd) {
  // A new open has its own file status flags. Setting O_NONBLOCK on `fd` itself would change it
  // for every process that shares the descriptor.
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  const int again = open(self.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (again < 0) return -1;
  struct stat handed {};
  struct stat opened {};
  if (fstat(fd, &handed) != 0 || fstat(again, &opened) != 0 || handed.st_rdev != opened.st_rdev ||
      !isatty(again)) {
    close(again);
    return -1;
  }
  return again;
}

bool DeviceOpenDescriptor(DeviceHandle& device, int fd) {
  const int flags = fcntl(fd, F_GETFL);
  // The access mode is a value under a mask, not a set of bits, so it is compared whole.
  if (flags < 0 || (flags & O_ACCMODE) != O_RDWR) return false;
  if (!StartDevice(device, fd)) return false;
  device.fd = fd;
  device.blocking = (flags & O_NONBLOCK) == 0;
  if (!device.blocking || device.modemLines) return true;
  const int again = OpenAgainWithoutBlocking(fd);
  // Without a second open the handed-over tty stays in use as blocking, with a poll before each
  // transfer and one byte per write.
  if (again < 0) return true;
  device.fd = again;
  device.blocking = false;
  device.ownsFd = true;
  device.handedFd = fd;
  return true;
}

LineSpeed DeviceApplyLineControl(int fd, const Uart16450& uart) {
  const uint8_t lcr = uart.lcr;
  LineSpeed result;
  result.wanted = TtyExactSpeed(UartDivisor(uart));
  struct termios settings {};
  if (tcgetattr(fd, &settings) != 0) return result;
  // Goes before the frame bits, since cfmakeraw itself sets eight data bits and no parity.
  cfmakeraw(&settings);
  settings.c_cflag &= ~(HUPCL | kTtyFrameBits);
  settings.c_cflag |= CLOCAL | CREAD | TtyFrame(lcr);
  // With VMIN 0 an empty read could return 0, which DeviceRead takes for the end of the line.
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
  const speed_t speed = TtySpeed(UartDivisor(uart));
  cfsetispeed(&settings, speed);
  cfsetospeed(&settings, speed);
  tcsetattr(fd, TCSANOW, &settings);
  result.running = DeviceSpeed(fd);
  // The device did not tell its speed, so the standard rate just asked for stands in.
  if (result.running == 0) result.running = TtyStandardRate(UartDivisor(uart));
  if (result.running != result.wanted) {
    const uint32_t exact = DeviceSetExactSpeed(fd, result.wanted);
    if (exact != 0) result.running = exact;
  }
  return result;
}

// Each output lands in exactly one mask: DTR on with RTS off gives raise = TIOCM_DTR and lower =
// TIOCM_RTS. The set and clear requests leave other modem bits alone.
void DeviceApplyModemOutputs(int fd, bool dtr, bool rts) {
  int raise = 0;
  int lower = 0;
  (dtr ? raise : lower) |= TIOCM_DTR;
  (rts ? raise : lower) |= TIOCM_RTS;
  if (raise != 0) ioctl(fd, TIOCMBIS, &raise);
  if (lower != 0) ioctl(fd, TIOCMBIC, &lower);
}

// `msrLines` is written only on success; the callers in device_modem.cpp take a refusal as all
// inputs low.
bool DeviceModemInputs(int fd, uint8_t& msrLines) {
  int lines = 0;
  if (ioctl(fd, TIOCMGET, &lines) != 0) return false;
  uint8_t msr = 0;
  if (lines & TIOCM_CTS) msr |= kMsrCts;
  if (lines & TIOCM_DSR) msr |= kMsrDsr;
  if (lines & TIOCM_RI) msr |= kMsrRi;
  if (lines & TIOCM_CAR) msr |= kMsrDcd;
  msrLines = msr;
  return true;
}

bool DeviceModemCounts(int fd, ModemCounts& counts) {
  struct serial_icounter_struct icount {};
  if (ioctl(fd, TIOCGICOUNT, &icount) != 0) return false;
  // The order follows ModemCounts' fields: cts, dsr, ri, dcd.
  counts = ModemCounts{icount.cts, icount.dsr, icount.rng, icount.dcd};
  return true;
}

long DeviceOutputQueued(int fd) {
  int queued = 0;
  // A refusal looks the same as an empty queue.
  if (ioctl(fd, TIOCOUTQ, &queued) != 0) return 0;
  return queued;
}

// `length` must be above 0, or the empty read would pass for the end of the line.
long DeviceRead(const DeviceHandle& device, uint8_t* bytes, size_t length) {
  if (device.blocking && !Ready(device.fd, POLLIN)) return kIoWouldBlock;
  const ssize_t got = read(device.fd, bytes, length);
  if (got > 0) return got;
  if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return kIoWouldBlock;
  return kIoEnded;  // end of file, or EIO once a pty's other side has closed
}

// May take fewer bytes than `length`; the caller keeps the rest.
long DeviceWrite(const DeviceHandle& device, const uint8_t* bytes, size_t length) {
  if (device.blocking) {
    if (!Ready(device.fd, POLLOUT)) return kIoWouldBlock;
    length = 1;  // one byte never blocks a tty that polled writable
  }
  const ssize_t written = write(device.fd, bytes, length);
  if (written >= 0) return written;
  if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return kIoWouldBlock;
  return kIoEnded;
}

bool DeviceHungUp(int fd) {
  pollfd descriptor{fd, POLLIN, 0};
  // poll reports POLLHUP and POLLERR unasked; waiting input alone is no hang-up.
  return poll(&descriptor, 1, 0) > 0 && (descriptor.revents & (POLLHUP | POLLERR)) != 0;
}

void DeviceClose(int fd) {
  if (fd >= 0) close(fd);
}

}  // namespace platform::pc
