// ReplaceHeldFile: a held file replaced whole by a new file beside it,
// acting on descriptors only.
//
// The new file is made inside a directory of this process's own (mode 0700)
// that is made for the purpose beside the held file, under the working
// name. No other user can open, swap or rename an entry in that directory,
// so from the new file's create to its rename onto the held file's name no
// name is used that another user could have changed: the held file's
// directory is opened once and checked to hold the held file, the private
// directory is checked to be the one just made, and the rename only
// replaces the held file's entry (a rename never follows the name it
// replaces).
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/dos_codes.h"
#include "platform/files.h"
#include "platform/files/dos_error_from_errno.h"
#include "platform/files/file_faults.h"
#include "platform/files/file_table.h"
#include "platform/wait.h"

namespace platform {
namespace {

using internal::FileStep;

constexpr mode_t kPrivateDirectoryMode = 0700;
constexpr mode_t kPrivateFileMode = 0600;

// The held file's entry: the directory that holds it, opened once, and
// its name there as the directory spells it.
struct Place {
  int directory = -1;
  std::string leaf;
  struct stat held = {};
};

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

void CloseIfOpen(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// Finds where the regular file open on `fd` lies, from the descriptor
// itself (a symbolic link it was opened through is already resolved), and
// checks that the directory holds that very file under the name.
bool FindPlace(int fd, Place& place) {
  if (fstat(fd, &place.held) != 0 || !S_ISREG(place.held.st_mode)) return false;
  char link[32];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char target[PATH_MAX];
  const ssize_t length = readlink(link, target, sizeof target);
  if (length <= 0 || length >= static_cast<ssize_t>(sizeof target) || target[0] != '/') {
    return false;
  }
  const std::string path(target, static_cast<std::size_t>(length));
  const std::size_t slash = path.rfind('/');
  place.leaf = path.substr(slash + 1);
  const std::string directory = slash == 0 ? "/" : path.substr(0, slash);
  place.directory = open(directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (place.directory < 0) return false;
  struct stat named;
  if (place.leaf.empty() ||
      fstatat(place.directory, place.leaf.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
      !SameFile(named, place.held)) {
    CloseIfOpen(place.directory);
    return false;
  }
  return true;
}

// `leaf` with its extension (after the last dot) replaced by `extension`.
std::string WorkingLeaf(const std::string& leaf, std::string_view extension) {
  const std::size_t dot = leaf.rfind('.');
  const std::string stem = dot == std::string::npos ? leaf : leaf.substr(0, dot);
  return stem + "." + std::string(extension);
}

// Whether `st` is what this layer makes under the working name: a
// directory of this process's user with mode 0700.
bool IsOwnPrivateDirectory(const struct stat& st) {
  return S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
         (st.st_mode & 07777) == kPrivateDirectoryMode;
}

// Clears what an earlier run left under the working name: a regular file
// of this process's user (from a door that wrote the file there) or a
// private directory of its own with the working file in it. Anything else
// is left alone and not followed; false then, as when clearing fails.
bool ClearStale(int directory, const std::string& work) {
  struct stat st;
  if (fstatat(directory, work.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
  if (S_ISREG(st.st_mode) && st.st_uid == geteuid()) {
    return unlinkat(directory, work.c_str(), 0) == 0;
  }
  if (!IsOwnPrivateDirectory(st)) return false;
  int inner = openat(directory, work.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (inner < 0) return false;
  struct stat opened;
  const bool same = fstat(inner, &opened) == 0 && SameFile(opened, st);
  if (same) unlinkat(inner, work.c_str(), 0);
  close(inner);
  return same && unlinkat(directory, work.c_str(), AT_REMOVEDIR) == 0;
}

// Makes the private directory under the working name and opens it; -1
// when it cannot be made, or when what the name holds by the time it is
// opened is not the directory just made (that is left alone).
int MakePrivateDirectory(int directory, const std::string& work) {
  if (mkdirat(directory, work.c_str(), kPrivateDirectoryMode) != 0) return -1;
  int fd = openat(directory, work.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid() ||
      (st.st_mode & 077) != 0 || fchmod(fd, kPrivateDirectoryMode) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Removes the private directory, if the working name still holds it.
void RemovePrivateDirectory(int directory, int privateDir, const std::string& work) {
  struct stat named;
  struct stat opened;
  if (fstatat(directory, work.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
      fstat(privateDir, &opened) == 0 && SameFile(named, opened)) {
    unlinkat(directory, work.c_str(), AT_REMOVEDIR);
  }
}

// Writes all of `content` through the disk-full switch; 0 or the DOS code.
uint16_t WriteWhole(int fd, std::string_view content) {
  int64_t& left = internal::ActiveFileFaults().writeBytesLeft;
  std::size_t done = 0;
  while (done < content.size()) {
    std::size_t count = content.size() - done;
    if (left == 0) return kWriteFault;
    if (left > 0 && static_cast<int64_t>(count) > left) count = static_cast<std::size_t>(left);
    const ssize_t n = write(fd, content.data() + done, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const bool full = n == 0 || errno == ENOSPC || errno == EDQUOT || errno == EFBIG;
      return full ? kWriteFault : internal::DosErrorFromErrno(errno, internal::HostStep::kWrite);
    }
    done += static_cast<std::size_t>(n);
    if (left > 0) left -= n;
  }
  return 0;
}

// Gives the new file the held file's owner, group and permission bits
// (the owner and group first: a change of them may clear the set-ID bits
// that the mode then puts back). False when the owner or the group cannot
// be given and differs, or the mode cannot be set.
bool GiveOwnerAndMode(int fd, const struct stat& held) {
  if (fchown(fd, held.st_uid, held.st_gid) != 0) {
    struct stat own;
    if (fstat(fd, &own) != 0 || own.st_uid != held.st_uid) return false;
    if (own.st_gid != held.st_gid && fchown(fd, static_cast<uid_t>(-1), held.st_gid) != 0) {
      return false;
    }
  }
  return fchmod(fd, held.st_mode & 07777) == 0;
}

// The new file, made and written, put in place of the held one.
struct Working {
  const Place& place;
  std::string work;
  int privateDir = -1;
  int fd = -1;
};

// Gives up the private directory, and with `made` the working file in it
// first.
void Discard(Working& w, bool made) {
  CloseIfOpen(w.fd);
  if (made && unlinkat(w.privateDir, w.work.c_str(), 0) == 0) {
    internal::FileStepDone(FileStep::kDelete, w.work);
  }
  RemovePrivateDirectory(w.place.directory, w.privateDir, w.work);
  CloseIfOpen(w.privateDir);
}

// Makes, writes and renames the working file; see ReplaceHeldFile.
uint16_t Replace(Working& w, std::string_view content, bool& replaced) {
  w.privateDir = MakePrivateDirectory(w.place.directory, w.work);
  if (w.privateDir < 0) return 0;
  w.fd = openat(w.privateDir, w.work.c_str(),
                O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, kPrivateFileMode);
  if (w.fd < 0) {
    Discard(w, false);
    return 0;
  }
  internal::FileStepDone(FileStep::kCreate, w.work);
  if (uint16_t code = WriteWhole(w.fd, content)) {
    Discard(w, true);
    return internal::Failed(code);
  }
  internal::FileStepDone(FileStep::kWrite, w.work);
  if (!GiveOwnerAndMode(w.fd, w.place.held)) {
    Discard(w, true);
    return 0;
  }
  // An error at the close is a delayed write that failed (as NFS reports it).
  const int closed = close(w.fd);
  const int closeError = errno;
  w.fd = -1;
  if (closed != 0 && closeError != EINTR) {
    Discard(w, true);
    const bool full = closeError == ENOSPC || closeError == EDQUOT;
    return internal::Failed(
        full ? kWriteFault : internal::DosErrorFromErrno(closeError, internal::HostStep::kWrite));
  }
  internal::FileStepDone(FileStep::kClose, w.work);
  if (renameat(w.privateDir, w.work.c_str(), w.place.directory, w.place.leaf.c_str()) != 0) {
    Discard(w, true);
    return 0;
  }
  replaced = true;
  Discard(w, false);
  internal::FileStepDone(FileStep::kRename, w.work, w.place.leaf);
  return 0;
}

}  // namespace

uint16_t ReplaceHeldFile(int16_t held, std::string_view extension, std::string_view content,
                         bool& replaced) {
  ServicePoint();
  replaced = false;
  internal::OpenHandle* entry = internal::FindHandle(held);
  if (entry == nullptr || internal::IsStandardHandle(held)) return internal::Failed(kHandleInvalid);
  if (entry->kind != internal::HandleKind::kFile || !entry->canWrite) {
    return internal::Failed(kAccessDenied);
  }
  Place place;
  if (!FindPlace(entry->fd, place)) return 0;
  Working working{place, WorkingLeaf(place.leaf, extension)};
  uint16_t code = 0;
  if (working.work != place.leaf && ClearStale(place.directory, working.work)) {
    code = Replace(working, content, replaced);
  }
  CloseIfOpen(place.directory);
  return code;
}

}  // namespace platform
