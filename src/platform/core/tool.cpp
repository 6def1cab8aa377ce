// The start, the standard streams and the user of a command-line tool.
#include "platform/tool.h"

#include <pwd.h>
#include <unistd.h>

#include <utility>
#include <vector>

#include "platform/console/terminal.h"
#include "platform/environment.h"
#include "platform/internal.h"

namespace platform {

namespace {

std::string CapturedOutput;
std::string CapturedError;

}  // namespace

void StartToolPlatform(int argc, char** argv) {
  internal::StartBeforeConsole(argc, argv);
  internal::StartToolConsole();
}

void WriteStandardOutput(std::string_view bytes) {
  if (internal::TestMode()) {
    CapturedOutput += bytes;
    return;
  }
  console::WriteAll(STDOUT_FILENO, bytes);
}

void WriteStandardError(std::string_view bytes) {
  if (internal::TestMode()) {
    CapturedError += bytes;
    return;
  }
  console::WriteAll(STDERR_FILENO, bytes);
}

std::string UserName() {
  const uid_t uid = getuid();
  // This numeric form stands when the lookup below fails or finds no entry, so the result is never
  // empty.
  std::string name = "uid " + std::to_string(uid);
  // sysconf gives -1 when the system names no limit; the buffer then takes 16384 bytes.
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  // getpwuid_r also returns 0 when the user has no entry and then leaves found null, so both are
  // checked. The name points into buffer and is copied before that goes away.
  if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_name != nullptr) {
    name = found->pw_name;
  }
  const std::string sudoUser = GetEnv("SUDO_USER");
  // Under sudo the real uid is 0 too, so the name alone would hide who ran the tool: root started
  // by user1 gives "root (sudo by user1)".
  if (uid == 0 && !sudoUser.empty()) name += " (sudo by " + sudoUser + ")";
  return name;
}

namespace internal {

void ResetToolStreams() {
  CapturedOutput.clear();
  CapturedError.clear();
}

}  // namespace internal

namespace testing {

std::string TakeStandardOutput() { return std::exchange(CapturedOutput, std::string()); }

std::string TakeStandardError() { return std::exchange(CapturedError, std::string()); }

}  // namespace testing

}  // namespace platform
