// Where a DOS name leads on the host, and what the host allows there: for
// messages and checks that tell a person about a name, not for opening it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/files.h"
#include "platform/files/dos_names.h"
#include "platform/wait.h"

namespace platform {

std::string HostPathOf(std::string_view name) {
  ServicePoint();
  internal::HostName host;
  if (internal::ResolveDosName(name, host) == 0) return host.path;
  if (internal::ResolveDosName(name, host, internal::NameLookup::kNone) == 0) return host.path;
  return {};
}

uint16_t QueryHostAccess(std::string_view name, HostAccess& access) {
  ServicePoint();
  access = HostAccess{};
  internal::HostName host;
  if (uint16_t code = internal::ResolveDosName(name, host)) return code;
  struct stat st;
  if (!host.exists || stat(host.path.c_str(), &st) != 0) return 0;
  access.exists = true;
  access.directory = S_ISDIR(st.st_mode);
  access.socket = S_ISSOCK(st.st_mode);
  access.mode = st.st_mode & 07777;
  access.owner = st.st_uid;
  access.group = st.st_gid;
  const int wanted = access.directory ? (W_OK | X_OK) : (R_OK | W_OK);
  access.usable = faccessat(AT_FDCWD, host.path.c_str(), wanted, AT_EACCESS) == 0;
  return 0;
}

}  // namespace platform
