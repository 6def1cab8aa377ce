// The entry is opened without following a link, from the held directory
// that holds it where there is one (held_directories.h). Where it is a
// link (or anything but a plain entry or none), every further step acts on
// the descriptor of the directory that holds it, never on a path another
// user could change meanwhile: the link is read and followed by hand once
// its owner is known, so that a link swapped in after the look is never
// followed.
#include "platform/files/open_entry.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/files/dos_names.h"
#include "platform/files/held_directories.h"

namespace platform::internal {
namespace {

// As the kernel's own limit on the links of one path.
constexpr int kMostLinks = 40;

int OpenAt(int directory, const std::string& name, int flags) {
  for (;;) {
    const int fd = openat(directory, name.c_str(), flags, 0666);
    if (fd >= 0 || errno != EINTR) return fd;
  }
}

// True when users other than this process's may add, remove or rename
// the directory's entries.
bool SharedDirectory(const struct stat& directory) {
  return (directory.st_mode & (S_IWGRP | S_IWOTH)) != 0 || directory.st_uid != geteuid();
}

// The rule Linux applies to links in sticky directories, here for every
// directory others can write; for root, whom no permission stops, only
// root's own links there, so that the directory's owner cannot lead root's
// writes to a file of root's choosing.
bool MayFollow(const struct stat& directory, const struct stat& link) {
  const uid_t self = geteuid();
  return !SharedDirectory(directory) || link.st_uid == self ||
         (self != 0 && link.st_uid == directory.st_uid);
}

bool SameEntry(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_uid == b.st_uid;
}

// The target of the link `name` in `directory`, as long as it is a link
// that may be followed, from the look at its owner to the end of the read.
// Gives the refusal; leaves `target` empty when the entry is no link after
// all, and sets `error` when a look at it fails.
OpenRefusal ReadTrustedLink(int directory, const std::string& name, std::string& target,
                            int& error) {
  struct stat dir {};
  struct stat before {};
  struct stat after {};
  if (fstat(directory, &dir) != 0 ||
      fstatat(directory, name.c_str(), &before, AT_SYMLINK_NOFOLLOW) != 0) {
    error = errno;
    return OpenRefusal::kNone;
  }
  if (!S_ISLNK(before.st_mode)) return OpenRefusal::kNone;  // `error` stays the open's
  if (!MayFollow(dir, before)) return OpenRefusal::kForeignLink;
  std::vector<char> buffer(PATH_MAX + 1);
  const ssize_t length = readlinkat(directory, name.c_str(), buffer.data(), buffer.size());
  if (length < 0) {
    error = errno;
    return OpenRefusal::kNone;
  }
  if (static_cast<size_t>(length) >= buffer.size()) {
    error = ENAMETOOLONG;
    return OpenRefusal::kNone;
  }
  // A link cannot change; one put in its place between the look and the
  // read is another entry, and what was read may be that one's.
  if (fstatat(directory, name.c_str(), &after, AT_SYMLINK_NOFOLLOW) != 0 ||
      !SameEntry(before, after)) {
    return OpenRefusal::kForeignLink;
  }
  target.assign(buffer.data(), static_cast<size_t>(length));
  return OpenRefusal::kNone;
}

// Splits a link's target into the directory it names (opened relative to
// `directory`, the link's own) and the last component. Gives the new
// directory's descriptor, or -1 with errno.
int FollowTarget(int directory, const std::string& target, std::string& leaf) {
  const size_t slash = target.rfind('/');
  if (slash == std::string::npos) {
    leaf = target;
    return dup(directory);
  }
  leaf = target.substr(slash + 1);
  if (leaf.empty() || leaf == "." || leaf == "..") leaf = ".";  // a directory: refused below
  const std::string path = slash == 0 ? "/" : target.substr(0, slash);
  return OpenAt(directory, path, O_PATH | O_DIRECTORY | O_CLOEXEC);
}

// True when the entry the open failed on is there but is no regular file
// (a socket, a device without a driver).
bool NotRegularEntry(int directory, const std::string& name) {
  struct stat st {};
  return fstatat(directory, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(st.st_mode) &&
         !S_ISLNK(st.st_mode);
}

// How every entry is opened: never through a link, never waiting for a
// FIFO's writer or a device, never as the controlling terminal.
int EntryFlags(int flags) { return flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY; }

// Opens the entry without following it; a link is looked at and, where it
// may be, followed to the entry it names, and so on.
EntryOpen OpenFollowingTrustedLinks(int directory, std::string name, int flags) {
  EntryOpen result;
  const int openFlags = EntryFlags(flags);
  for (int links = 0;; ++links) {
    result.fd = OpenAt(directory, name, openFlags);
    if (result.fd >= 0) break;
    result.error = errno;
    if (result.error == EISDIR ||
        ((result.error == ENXIO || result.error == ENODEV) && NotRegularEntry(directory, name))) {
      result.refusal = OpenRefusal::kNotRegularFile;
      break;
    }
    // A create in a sticky directory meets another user's link with
    // EACCES rather than ELOOP.
    if ((result.error != ELOOP && result.error != EACCES) || links == kMostLinks) break;
    std::string target;
    result.refusal = ReadTrustedLink(directory, name, target, result.error);
    if (result.refusal != OpenRefusal::kNone || target.empty()) break;
    const int next = FollowTarget(directory, target, name);
    if (next < 0) {
      result.error = errno;
      break;
    }
    close(directory);
    directory = next;
  }
  close(directory);
  return result;
}

// statx of `name` in `directory` (`flags` its AT_ flags) as a struct stat,
// without a second trip for attributes; a host without statx, or one that
// cannot give these without it, gets fstatat.
int CachedStat(int directory, const char* name, int flags, struct stat& st) {
  struct statx sx {};
  constexpr unsigned kWanted = STATX_TYPE | STATX_MODE | STATX_INO | STATX_UID | STATX_GID;
  if (statx(directory, name, flags | AT_STATX_DONT_SYNC, kWanted, &sx) != 0) {
    return errno == ENOSYS ? fstatat(directory, name, &st, flags) : -1;
  }
  if ((sx.stx_mask & kWanted) != kWanted) return fstatat(directory, name, &st, flags);
  st = {};
  st.st_dev = makedev(sx.stx_dev_major, sx.stx_dev_minor);
  st.st_ino = sx.stx_ino;
  st.st_mode = sx.stx_mode;
  st.st_nlink = sx.stx_nlink;
  st.st_uid = sx.stx_uid;
  st.st_gid = sx.stx_gid;
  st.st_size = static_cast<off_t>(sx.stx_size);
  st.st_mtim.tv_sec = sx.stx_mtime.tv_sec;
  st.st_mtim.tv_nsec = sx.stx_mtime.tv_nsec;
  return 0;
}

}  // namespace

int LookAtOpened(int fd, struct stat& st) { return CachedStat(fd, "", AT_EMPTY_PATH, st); }

int LookAtName(int directory, const char* name, struct stat& st) {
  return CachedStat(directory, name, AT_SYMLINK_NOFOLLOW, st);
}

EntryOpen OpenEntry(const std::string& directory, const std::string& leaf, int flags) {
  EntryOpen result;
  if (leaf.empty()) {  // the directory itself
    result.error = EISDIR;
    result.refusal = OpenRefusal::kNotRegularFile;
    return result;
  }
  // A plain entry, or none, needs no look at its directory: the open
  // itself, not following a link, settles it. Anything else is looked at
  // through the directory's descriptor.
  const HostPlace place = PlaceOf(directory);
  const std::string entry = !place.held()          ? JoinPath(directory, leaf)
                            : place.below.empty() ? leaf
                                                  : place.below + "/" + leaf;
  result.fd = OpenAt(place.at, entry, EntryFlags(flags));
  if (result.fd < 0 && errno == ENOENT) {
    result.error = errno;
    return result;
  }
  if (result.fd < 0) {
    const int dir = OpenDirectoryPlace(directory, O_PATH);
    if (dir < 0) {
      result.error = errno;
      return result;
    }
    result = OpenFollowingTrustedLinks(dir, leaf, flags);
    if (result.fd < 0) {
      if (result.refusal != OpenRefusal::kNone) result.error = EACCES;
      return result;
    }
  }
  if (LookAtOpened(result.fd, result.st) != 0) {
    result.error = errno;
  } else if (!S_ISREG(result.st.st_mode)) {
    result.error = EACCES;
    result.refusal = OpenRefusal::kNotRegularFile;
  } else if (fcntl(result.fd, F_SETFL, 0) != 0) {  // O_NONBLOCK was its only status flag
    result.error = errno;
  } else {
    return result;
  }
  close(result.fd);
  result.fd = -1;
  return result;
}

}  // namespace platform::internal
