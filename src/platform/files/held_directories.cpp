// The held directories: a descriptor each, opened once, under the host
// path it was found at.
//
// A held directory stays the one its path reaches for the run, as a
// program's current directory does: renamed, it is still the one its
// names are opened in (the files the program found there went with it);
// removed, it holds nothing, so its opens find no file and its creates
// fail. A name is never looked up again on the way to it, so no link or
// directory another user puts on that way later is followed.
//
// A listing reads the held descriptor from its first entry. After a fork
// the child shares that descriptor's place in the listing with its parent,
// so its first listing gives it descriptors of its own.
#include "platform/files/held_directories.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/dos_codes.h"
#include "platform/files/dos_error_from_errno.h"
#include "platform/files/dos_names.h"
#include "platform/files/file_table.h"
#include "platform/files.h"
#include "platform/wait.h"

namespace platform {
namespace internal {
namespace {

struct HeldDirectory {
  std::string path;      // the host path it was found at, in its case on disk
  int fd = -1;           // O_RDONLY | O_DIRECTORY
  bool current = false;  // held as the current directory
  bool shared = false;   // its description is a parent process's too
};

std::vector<HeldDirectory> Held;
bool SharedWithParent = false;  // a fork since the descriptors were opened
bool ForkWatched = false;

void NoteFork() { SharedWithParent = true; }

// True when `path` is `directory` or lies below it.
bool Holds(const std::string& directory, const std::string& path) {
  return path.size() >= directory.size() && path.compare(0, directory.size(), directory) == 0 &&
         (path.size() == directory.size() || path[directory.size()] == '/');
}

void Keep(std::string path, int fd, bool current) {
  if (!ForkWatched) {
    pthread_atfork(nullptr, nullptr, NoteFork);
    ForkWatched = true;
  }
  Held.push_back({std::move(path), fd, current});
}

// Gives a forked child descriptors of its own, so that its listings do not
// move its parent's place in them. One that cannot be opened again stays
// shared: its listings are then opened afresh.
void OwnDescriptors() {
  SharedWithParent = false;
  for (HeldDirectory& held : Held) {
    const int own = openat(held.fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    held.shared = own < 0 || dup3(own, held.fd, O_CLOEXEC) < 0;
    if (own >= 0) close(own);
  }
}

const HeldDirectory* HeldWith(int fd) {
  for (const HeldDirectory& held : Held) {
    if (held.fd == fd) return &held;
  }
  return nullptr;
}

}  // namespace

HostPlace PlaceOf(const std::string& path) {
  const HeldDirectory* best = nullptr;
  for (const HeldDirectory& held : Held) {
    if (Holds(held.path, path) && (best == nullptr || held.path.size() > best->path.size())) {
      best = &held;
    }
  }
  if (best == nullptr) return HostPlace{AT_FDCWD, path};
  if (path.size() == best->path.size()) return HostPlace{best->fd, ""};
  return HostPlace{best->fd, path.substr(best->path.size() + 1)};
}

bool IsHeldDirectory(const std::string& path) {
  for (const HeldDirectory& held : Held) {
    if (held.path == path) return true;
  }
  return false;
}

void HoldCurrentDirectory(const std::string& cwd) {
  if (cwd.empty() || cwd == "/" || IsHeldDirectory(cwd)) return;
  const int fd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  for (auto it = Held.begin(); it != Held.end(); ++it) {
    if (it->current) {
      close(it->fd);
      Held.erase(it);
      break;
    }
  }
  Keep(cwd, fd, true);
}

int StatPlace(const std::string& path, struct stat& st, bool follow) {
  const HostPlace place = PlaceOf(path);
  if (place.held() && place.below.empty()) return fstat(place.at, &st);
  return fstatat(place.at, place.below.c_str(), &st, follow ? 0 : AT_SYMLINK_NOFOLLOW);
}

int OpenDirectoryPlace(const std::string& path, int flags) {
  const HostPlace place = PlaceOf(path);
  if (place.held() && place.below.empty()) return fcntl(place.at, F_DUPFD_CLOEXEC, 0);
  int fd = -1;
  do {
    fd = openat(place.at, place.below.c_str(), flags | O_DIRECTORY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

int ListingDescriptor(const std::string& path, bool& opened) {
  if (SharedWithParent) OwnDescriptors();
  const HostPlace place = PlaceOf(path);
  const HeldDirectory* held = place.below.empty() ? HeldWith(place.at) : nullptr;
  opened = held == nullptr || held->shared;
  if (!opened) return lseek(place.at, 0, SEEK_SET) == 0 ? place.at : -1;
  int fd = -1;
  do {
    fd = openat(place.at, place.name(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

void ForgetHeldDirectories() {
  for (const HeldDirectory& held : Held) close(held.fd);
  Held.clear();
  SharedWithParent = false;
}

}  // namespace internal

uint16_t HoldDirectory(std::string_view name) {
  ServicePoint();
  internal::HostName host;
  if (uint16_t code = internal::ResolveDosName(name, host)) return internal::Failed(code);
  if (!host.exists || host.device != internal::Device::kNone) {
    return internal::Failed(kPathNotFound);
  }
  if (host.path == "/" || internal::IsHeldDirectory(host.path)) return 0;
  const int fd = internal::OpenDirectoryPlace(host.path, O_RDONLY);
  if (fd < 0) {
    return internal::Failed(errno == ENOTDIR ? kPathNotFound : internal::DosErrorFromErrno(errno));
  }
  internal::Keep(host.path, fd, false);
  return 0;
}

}  // namespace platform
