// The board's directory for the local test file, and the environment lookup.
#include "host/host_directory.h"

#include <vector>

#include "cmdlog/command_line.h"
#include "fileio/dos_handles.h"
#include "fileio/open_retrying.h"
#include "fileio/share_mode.h"
#include "host/host_contract.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "platform/program_exit.h"
#include "util/strings.h"

std::string EnvValue(std::string_view name) {
  if (name.empty()) return {};
  std::string wanted = UpperText(name);
  std::string result;
  for (const std::string& entry : platform::EnvironmentStrings()) {
    std::size_t equals = entry.find('=');
    std::string key = equals == std::string::npos ? std::string() : entry.substr(0, equals);
    if (UpperText(TrimChar('B', ' ', key)) != wanted) continue;
    result = TrimChar('B', ' ', CutText(std::string_view(entry).substr(equals + 1)));
  }
  return result;
}

namespace {

// The current directory when SPITFIRE.EXE is in it, else "".
std::string DirectoryOfHostProgram() {
  int16_t handle = -1;
  uint16_t rc = OpenHandleRetrying(kHostProgramName, ShareReadDenyNone, RetryBounded, handle);
  if (rc != 0) return {};
  std::string dir = platform::CurrentDirectory();
  uint16_t closed = HandleClose(handle);
  if (closed != 0) platform::RuntimeErrorExit(closed, "CloseFile " + std::string(kHostProgramName));
  return dir;
}

// The rest of the first environment string that begins with "SFPATH="
// exactly (name in capitals, nothing before the "="), case and blanks kept.
std::string FirstExactSfpath() {
  constexpr std::string_view kPrefix = "SFPATH=";
  for (const std::string& entry : platform::EnvironmentStrings()) {
    if (entry.compare(0, kPrefix.size(), kPrefix) == 0) return entry.substr(kPrefix.size());
  }
  return {};
}

}  // namespace

std::string FindHostDirectory() {
  std::string dir = SwitchText("/P");
  if (dir.empty()) dir = FirstExactSfpath();
  if (dir.empty()) dir = UpperText(EnvValue("SFPATH"));
  if (dir.empty()) dir = DirectoryOfHostProgram();
  dir = CutText(dir);
  if (dir.size() > 3 && dir.back() != '\\') dir = CutText(dir + "\\");
  return TrimChar('B', ' ', dir);
}
