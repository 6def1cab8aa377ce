// A tty's speed in bits per second through termios2 (TCGETS2, TCSETS2 with
// BOTHER), which takes speeds the standard rates lack. Kept apart from the
// files that include <termios.h>, whose struct termios is not the kernel's.
#include <asm/termbits.h>
#include <sys/ioctl.h>

#include "platform/pc/device_io.h"

namespace platform::pc {

uint32_t DeviceSpeed(int fd) {
  struct termios2 settings {};
  if (ioctl(fd, TCGETS2, &settings) != 0) return 0;
  return settings.c_ospeed;
}

uint32_t DeviceSetExactSpeed(int fd, uint32_t bitsPerSecond) {
  struct termios2 settings {};
  if (ioctl(fd, TCGETS2, &settings) != 0) return 0;
  settings.c_cflag &= ~static_cast<tcflag_t>(CBAUD | (CBAUD << IBSHIFT));
  settings.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
  settings.c_ispeed = bitsPerSecond;
  settings.c_ospeed = bitsPerSecond;
  if (ioctl(fd, TCSETS2, &settings) != 0) return 0;
  return DeviceSpeed(fd);
}

}  // namespace platform::pc
