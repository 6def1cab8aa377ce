// The host's calls behind host_users.h.
#include "support/host_users.h"

#include <grp.h>
#include <sys/types.h>
#include <unistd.h>

#include <vector>

bool RunsAsRoot() { return geteuid() == 0; }

std::string GroupName(uint32_t group) {
  const long size = sysconf(_SC_GETGR_R_SIZE_MAX);
  // sysconf gives -1 when the host names no size, and 16384 bytes are used then. The entry's
  // strings lie in this buffer, so the name is copied out on return.
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  struct group entry {};
  struct group* found = nullptr;
  if (getgrgid_r(static_cast<gid_t>(group), &entry, buffer.data(), buffer.size(), &found) != 0 ||
      found == nullptr) {
    return "";
  }
  return found->gr_name;
}

bool BecomeUser(uint32_t user, uint32_t group) {
  const gid_t groups[] = {static_cast<gid_t>(group)};
  // The user id must change last: once root is given up, the host would refuse the two group
  // calls. The chain stops at the first refusal.
  return setgroups(1, groups) == 0 && setresgid(group, group, group) == 0 &&
         setresuid(user, user, user) == 0;
}
