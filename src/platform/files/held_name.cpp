// HeldUnderItsName: whether a held file still has its name, asked of the
// file system by opening the name again.
//
// The name is the host path the handle was opened by, or, where that is a
// symbolic link, the path the kernel keeps for the descriptor, which names
// the file in its own directory. A stat of the name would do on
// a local disk, but a network file system may answer it from its cache of
// names long after another host renamed a new file onto the name; an open
// goes to the server (close-to-open), which resolves the name as it is.
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/files.h"
#include "platform/files/file_table.h"
#include "platform/files/held_directories.h"
#include "platform/files/open_entry.h"
#include "platform/wait.h"

namespace platform {

namespace {

// The name opened from the held directory that holds it, where there is one.
int OpenToLook(const std::string& path) {
  const internal::HostPlace place = internal::PlaceOf(path);
  int fd = -1;
  do {
    fd = openat(place.at, place.name(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

}  // namespace

namespace internal {

namespace {

void KernelLink(int fd, char (&link)[32]) { std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd); }

}  // namespace

std::string PathOfDescriptor(int fd) {
  char link[32];
  KernelLink(fd, link);
  char target[PATH_MAX];
  const ssize_t length = readlink(link, target, sizeof target);
  if (length <= 0 || length >= static_cast<ssize_t>(sizeof target) || target[0] != '/') return {};
  return std::string(target, static_cast<std::size_t>(length));
}

int OpenAnotherDescription(int fd) {
  char link[32];
  KernelLink(fd, link);
  return open(link, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
}

}  // namespace internal

bool HeldUnderItsName(int16_t handle) {
  ServicePoint();
  const internal::OpenHandle* entry = internal::FindHandle(handle);
  if (entry == nullptr) return false;
  if (internal::IsStandardHandle(handle) || entry->kind != internal::HandleKind::kFile) return true;
  // The name as opened; where it is a link (one the open judged it could
  // follow, or one put there since), the name of the file it led to.
  std::string path = entry->path;
  int fd = OpenToLook(path);
  if (fd < 0 && errno == ELOOP) {
    path = internal::PathOfDescriptor(entry->fd);
    fd = path.empty() ? -1 : OpenToLook(path);
  }
  struct stat named;
  bool looked = false;
  if (fd >= 0) {
    looked = internal::LookAtOpened(fd, named) == 0;
    close(fd);
  } else if (errno == EACCES) {  // a file this user may not read: its entry, then
    looked = internal::StatPlace(path, named, false) == 0;
  }
  return looked && named.st_dev == entry->device && named.st_ino == entry->inode;
}

}  // namespace platform
