// The host path of a DOS name, or why it has none.
#include "util/host_path_text.h"

#include "platform/files.h"
#include "util/strings.h"

std::string HostPathText(std::string_view dosName) {
  const std::string path = platform::HostPathOf(dosName);
  if (!path.empty()) return path;
  if (dosName.size() >= 2 && dosName[1] == ':') {
    const std::string drive = UpperText(dosName.substr(0, 1));
    return "none: drive " + drive + ": is not mapped (VORTAN_DRIVE_" + drive + ")";
  }
  return "none";
}

std::string HostPathLine(std::string_view dosName) { return "Host path: " + HostPathText(dosName); }
