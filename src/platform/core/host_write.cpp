// Writing a whole buffer to a host descriptor, for the console and a tool's
// standard streams.
#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "platform/internal.h"

namespace platform::internal {

void WriteAll(int fd, std::string_view bytes) {
  const char* data = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    const ssize_t written = write(fd, data, left);
    if (written > 0) {
      data += written;
      left -= static_cast<size_t>(written);
    } else if (written < 0 && errno == EINTR) {
      continue;
    } else if (written < 0 && errno == EAGAIN) {
      struct pollfd ready = {fd, POLLOUT, 0};
      poll(&ready, 1, 1000);
    } else {
      return;
    }
  }
}

}  // namespace platform::internal
