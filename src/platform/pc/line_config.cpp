// Which backend is behind each COM port: VORTAN_COM1 .. VORTAN_COM4, read
// when the program first touches that UART's registers.
#include <sys/stat.h>

#include "platform/environment.h"
#include "platform/pc/line.h"
#include "platform/pc/line_device.h"
#include "platform/pc/line_socket.h"

namespace platform::pc {

namespace {

// Turns the text of a port's environment variable into a LineSetting and plugs in the matching
// backend. OpenLine reads the text, ParseLineSetting takes it apart without touching the host, and
// the descriptor or path then goes to a socket or tty attach function. Text of neither kind
// attaches nothing.
constexpr std::string_view kTelnetSuffix = ",telnet";
constexpr std::string_view kDescriptorPrefix = "fd:";

// Nine digits at most keep the value within an int (999999999), so the loop needs no overflow
// check. `fd` is written only on success.
bool ParseDescriptor(std::string_view digits, int& fd) {
  if (digits.empty() || digits.size() > 9) return false;
  int value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  fd = value;
  return true;
}

// A descriptor handed over: a socket, or a tty.
bool AttachDescriptor(Com& com, int fd, bool telnet) {
  struct stat status {};
  if (fstat(fd, &status) != 0) return false;
  if (S_ISSOCK(status.st_mode)) return AttachSocket(com, fd, telnet);
  return AttachDeviceDescriptor(com, fd, telnet);
}

}  // namespace

LineSetting ParseLineSetting(std::string_view text) {
  LineSetting setting;
  // Taken off first, so it works with both forms: "fd:7,telnet" leaves "fd:7".
  if (text.size() >= kTelnetSuffix.size() && text.ends_with(kTelnetSuffix)) {
    setting.telnet = true;
    text.remove_suffix(kTelnetSuffix.size());
  }
  if (text.starts_with(kDescriptorPrefix)) {
    if (ParseDescriptor(text.substr(kDescriptorPrefix.size()), setting.fd)) {
      setting.kind = LineSetting::Kind::kDescriptor;
    }
    // A malformed number such as "fd:x" keeps the default kind and is not tried as a path.
    return setting;
  }
  if (!text.empty()) {
    setting.kind = LineSetting::Kind::kPath;
    setting.path = std::string(text);
  }
  return setting;
}

void OpenLine(Com& com) {
  std::string text = GetEnv("VORTAN_COM" + std::to_string(com.number));
  if (text.empty()) text = "/dev/ttyS" + std::to_string(com.number - 1);
  const LineSetting setting = ParseLineSetting(text);
  com.line.opened = true;
  if (setting.kind == LineSetting::Kind::kPath) AttachDevicePath(com, setting.path, setting.telnet);
  if (setting.kind == LineSetting::Kind::kDescriptor) AttachDescriptor(com, setting.fd, setting.telnet);
}

}  // namespace platform::pc
