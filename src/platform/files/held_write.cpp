// The held write of VORTAN_TEST_HOLD_WRITE, a setting meant for tests that
// run the built program: "NAME,FIFO" stops the first write to a file whose
// last component is NAME (in any case) before it reaches the host, until a
// test has opened the named pipe FIFO for writing and closed it again. The
// open tells the test that the program has reached the write, holding
// whatever it holds then; the close lets the write go on. Both waits sleep
// in the kernel.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>

#include "platform/environment.h"
#include "platform/files/dos_names.h"
#include "platform/files/file_faults.h"

namespace platform::internal {

namespace {

bool HoldUsed = false;               // the hold stops one write only
std::optional<std::string> Setting;  // read at the first write

}  // namespace

void HoldBeforeWrite(std::string_view name) {
  if (HoldUsed || name.empty()) return;
  if (!Setting) Setting = GetEnv("VORTAN_TEST_HOLD_WRITE");
  const std::string& setting = *Setting;
  const std::size_t comma = setting.find(',');
  if (comma == std::string::npos || comma + 1 == setting.size()) return;
  if (!SameNameIgnoringCase(std::string_view(setting).substr(0, comma), name)) return;
  HoldUsed = true;
  const std::string fifo = setting.substr(comma + 1);
  int fd = -1;
  do {
    fd = open(fifo.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return;
  char bytes[64];
  for (;;) {
    const ssize_t got = read(fd, bytes, sizeof bytes);
    if (got == 0 || (got < 0 && errno != EINTR)) break;
  }
  close(fd);
}

void ResetHeldWrite() {
  HoldUsed = false;
  Setting.reset();
}

}  // namespace platform::internal
