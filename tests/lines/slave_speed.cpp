// A tty's speed through termios2, kept apart from the files that include
// <termios.h>, whose struct termios is not the kernel's.
#include <asm/termbits.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "far_ends.h"

namespace lines {

uint32_t SlaveSpeed(const std::string& path) {
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  struct termios2 settings {};
  ioctl(fd, TCGETS2, &settings);
  close(fd);
  return settings.c_ospeed;
}

}  // namespace lines
