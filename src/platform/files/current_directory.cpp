// Drive C: is by default the directory the program started in, noted at
// start-up and again at each reset of the file layer; the current
// directory is shown under the mapped drive that holds it.
#include <string>

#include "platform/files/dos_names.h"
#include "platform/files.h"
#include "platform/internal.h"
#include "platform/wait.h"

namespace platform {
namespace internal {
namespace {

std::string StartedIn;
bool Captured = false;

}  // namespace

void CaptureStartDirectory() {
  StartedIn = HostCurrentDirectory();
  Captured = true;
}

const std::string& StartDirectory() {
  if (!Captured) CaptureStartDirectory();
  return StartedIn;
}

}  // namespace internal

std::string CurrentDirectory() {
  ServicePoint();
  const std::string cwd = internal::HostCurrentDirectory();
  std::string below;
  const char drive = cwd.empty() ? 0 : internal::DriveHolding(cwd, below);
  if (drive == 0) return cwd;
  std::string shown = std::string(1, drive) + ":\\" + below;
  for (char& c : shown) {
    if (c == '/') c = '\\';
  }
  return shown;
}

}  // namespace platform
