// The start, the standard streams and the user of a command-line tool.
#include "platform/tool.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>
#include <vector>

#include "platform/environment.h"
#include "platform/internal.h"

namespace platform {

namespace {

// Gives a command-line tool its start, its output streams, and the user, group and umask it runs
// with. Under the test platform both streams are collected in strings, which the Take functions
// hand over and empty; otherwise the bytes go straight to the descriptors. Name lookups fall back
// to the number when the database gives no name.
std::string CapturedOutput;
std::string CapturedError;

// Sets `name` to the user's name in the user database, when it has one.
void FindUserName(uid_t user, std::string& name) {
  // sysconf gives -1 when there is no fixed limit. An entry too big for the buffer makes
  // getpwuid_r fail, and the name then stays as the caller set it.
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_name != nullptr) {
    // The found name lies in the local buffer, so it is copied before that goes.
    name = found->pw_name;
  }
}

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
  internal::WriteAll(STDOUT_FILENO, bytes);
}

void WriteStandardError(std::string_view bytes) {
  if (internal::TestMode()) {
    CapturedError += bytes;
    return;
  }
  internal::WriteAll(STDERR_FILENO, bytes);
}

std::string UserName() {
  const uid_t uid = getuid();
  std::string name = "uid " + std::to_string(uid);
  FindUserName(uid, name);
  const std::string sudoUser = GetEnv("SUDO_USER");
  // Under sudo the real user is 0, which hides who ran the tool: with SUDO_USER=ann, root becomes
  // "root (sudo by ann)". For other users the variable is ignored.
  if (uid == 0 && !sudoUser.empty()) name += " (sudo by " + sudoUser + ")";
  return name;
}

ProcessIdentity ThisProcess() {
  ProcessIdentity identity;
  // The effective ids, where UserName goes by the real one; the two differ in a set-user-ID
  // program.
  identity.user = geteuid();
  identity.group = getegid();
  // A size of 0 only asks for the number of groups.
  const int count = getgroups(0, nullptr);
  if (count > 0) {
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    const int got = getgroups(count, groups.data());
    // When the second call fails, got is -1 and the list stays empty.
    for (int i = 0; i < got; ++i) identity.groups.push_back(groups[static_cast<std::size_t>(i)]);
  }
  // The mask can only be read by setting it: put straight back.
  const mode_t mask = umask(022);
  umask(mask);
  identity.umask = mask;
  return identity;
}

std::string UserNameOf(uint32_t user) {
  std::string name = std::to_string(user);
  FindUserName(user, name);
  return name;
}

std::string GroupNameOf(uint32_t group) {
  long size = sysconf(_SC_GETGR_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  struct group entry{};
  struct group* found = nullptr;
  if (getgrgid_r(group, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->gr_name != nullptr) {
    return found->gr_name;
  }
  return std::to_string(group);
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
