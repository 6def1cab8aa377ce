// A held file replaced whole by a new file beside it, acting on
// descriptors only: PrepareHeldReplacement, CompleteHeldReplacement and
// ReplaceHeldFile, and what a later run asks of the working directory.
//
// The new file is made inside a directory of this process's own (mode 0700)
// beside the held file, under the working name. No other user can open,
// swap or rename an entry in that directory, so from the new file's create
// to its rename onto the held file's name no name is used that another user
// could have changed: the held file's directory is opened once and checked
// to hold the held file, the working directory is checked to be this
// user's own, and the rename only replaces the held file's entry (a rename
// never follows the name it replaces). The working directory stays for the
// run, so that while a new file waits in it a run that died can be told
// from one that renamed it; ClearWorkDirectories removes it at the end.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/dos_codes.h"
#include "platform/files.h"
#include "platform/files/commit.h"
#include "platform/files/dos_error_from_errno.h"
#include "platform/files/file_faults.h"
#include "platform/files/file_table.h"
#include "platform/files/held_directories.h"
#include "platform/files/open_entry.h"
#include "platform/wait.h"

namespace platform {
namespace {

using internal::FileStep;

constexpr mode_t kPrivateDirectoryMode = 0700;

// The held file's entry: the directory that holds it, opened once for
// reading (so that it can be committed), and its name there as the
// directory spells it.
struct Place {
  int directory = -1;
  std::string leaf;
  struct stat held = {};
};

// A working directory this run used: the directory that holds it (and
// that directory as it was then), its name there, the directory itself,
// and its host path.
struct WorkDirectory {
  int parent = -1;
  struct stat parentSeen = {};
  std::string leaf;
  int fd = -1;
  struct stat made = {};
  bool madeHere = false;  // made by this run, so nothing of earlier runs is in it
  std::string path;
};

// The one prepared replacement: the held file's place, and which working
// directory holds the new file under which name.
struct Prepared {
  bool active = false;
  Place place;
  std::size_t work = 0;  // index into WorkDirectories
  std::string name;
};

std::vector<WorkDirectory> WorkDirectories;
Prepared Pending;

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
  if (internal::LookAtOpened(fd, place.held) != 0 || !S_ISREG(place.held.st_mode)) return false;
  const std::string path = internal::PathOfDescriptor(fd);
  if (path.empty()) return false;
  const std::size_t slash = path.rfind('/');
  place.leaf = path.substr(slash + 1);
  const std::string directory = slash == 0 ? "/" : path.substr(0, slash);
  place.directory = internal::OpenDirectoryPlace(directory, O_RDONLY);
  if (place.directory < 0) return false;
  struct stat named;
  if (place.leaf.empty() ||
      internal::LookAtName(place.directory, place.leaf.c_str(), named) != 0 ||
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

bool IsOwnRegularFile(const struct stat& st) {
  return S_ISREG(st.st_mode) && st.st_uid == geteuid();
}

// Opens the working directory `work` in `directory` for reading, checked
// to be this user's own, without following a link; -1 otherwise. Root
// (the sysop's vortan-admin) takes the working directory of any user: a
// door's, mode 0700.
int OpenOwnDirectoryAt(int directory, const char* work, struct stat& opened) {
  int fd = openat(directory, work, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -1;
  const bool ours = fstat(fd, &opened) == 0 &&
                    (IsOwnPrivateDirectory(opened) ||
                     (geteuid() == 0 && S_ISDIR(opened.st_mode) &&
                      (opened.st_mode & 07777) == kPrivateDirectoryMode));
  if (!ours) {
    close(fd);
    return -1;
  }
  return fd;
}

// A working directory this run made or took up under `work` in the held
// file's directory, still where it was: the one it keeps for the run, as a
// program keeps its current directory, with no look at the name again.
// The kernel's path of its descriptor tells whether it was renamed or
// removed here meanwhile; such a one is not used again. -1 for none.
int WorkDirectoryInUse(const Place& place, const std::string& work) {
  if (WorkDirectories.empty()) return -1;
  struct stat parent;
  if (internal::LookAtOpened(place.directory, parent) != 0) return -1;
  for (std::size_t i = 0; i < WorkDirectories.size(); ++i) {
    const WorkDirectory& used = WorkDirectories[i];
    if (used.leaf == work && SameFile(used.parentSeen, parent) &&
        internal::PathOfDescriptor(used.fd) == used.path) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

// The working directory `work` beside the held file, made when missing
// (its entry committed) or taken as it is when it is this user's own; a
// regular file of this user's under the name, what earlier versions left
// there, is cleared first. The index into WorkDirectories, or -1 when the
// name holds something else (left alone) or the host refuses; `failure`
// the DOS code of a commit of the new directory's entry that failed (the
// directory removed again).
int UseWorkDirectory(const Place& place, const std::string& work, uint16_t& failure) {
  if (const int used = WorkDirectoryInUse(place, work); used >= 0) return used;
  // Mostly there is nothing under the name: the directory is made first,
  // and only a name taken already is looked at.
  struct stat st;
  bool missing = mkdirat(place.directory, work.c_str(), kPrivateDirectoryMode) == 0;
  if (!missing) {
    if (errno != EEXIST ||
        fstatat(place.directory, work.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      return -1;
    }
    if (IsOwnRegularFile(st)) {
      if (unlinkat(place.directory, work.c_str(), 0) != 0 ||
          mkdirat(place.directory, work.c_str(), kPrivateDirectoryMode) != 0) {
        return -1;
      }
      missing = true;
    } else if (!IsOwnPrivateDirectory(st)) {
      return -1;
    }
  }
  struct stat opened;
  int fd = openat(place.directory, work.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -1;
  // Made just now: the umask may have taken bits, and nothing but the
  // directory made may stand under the name by the time it is opened.
  if (internal::LookAtOpened(fd, opened) != 0 || !S_ISDIR(opened.st_mode) ||
      opened.st_uid != geteuid() || (opened.st_mode & 077) != 0 ||
      (!missing && !SameFile(opened, st)) ||
      ((opened.st_mode & 07777) != kPrivateDirectoryMode && fchmod(fd, kPrivateDirectoryMode) != 0)) {
    close(fd);
    return -1;
  }
  if (missing) {
    if (const int error = internal::CommitDescriptor(place.directory, false)) {
      close(fd);
      unlinkat(place.directory, work.c_str(), AT_REMOVEDIR);
      failure = internal::Failed(internal::CommitFailure(error));
      return -1;
    }
  }
  for (std::size_t i = 0; i < WorkDirectories.size(); ++i) {
    if (SameFile(WorkDirectories[i].made, opened)) {
      close(fd);
      return static_cast<int>(i);
    }
  }
  WorkDirectory used;
  used.parent = dup(place.directory);
  internal::LookAtOpened(place.directory, used.parentSeen);
  used.leaf = work;
  used.fd = fd;
  used.made = opened;
  used.madeHere = missing;
  used.path = internal::PathOfDescriptor(fd);
  if (used.parent < 0 || used.path.empty()) {
    CloseIfOpen(used.parent);
    close(fd);
    return -1;
  }
  WorkDirectories.push_back(used);
  return static_cast<int>(WorkDirectories.size() - 1);
}

// Removes the working directory when it is empty and still the one used,
// and forgets it.
void RemoveIfEmpty(std::size_t index) {
  WorkDirectory& used = WorkDirectories[index];
  struct stat named;
  if (fstatat(used.parent, used.leaf.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
      SameFile(named, used.made)) {
    unlinkat(used.parent, used.leaf.c_str(), AT_REMOVEDIR);
  }
  CloseIfOpen(used.parent);
  CloseIfOpen(used.fd);
  WorkDirectories.erase(WorkDirectories.begin() + static_cast<std::ptrdiff_t>(index));
  if (Pending.active && Pending.work > index) --Pending.work;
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
// that the mode then puts back), each only where the new file does not
// have them already, as it mostly does: made by the held file's owner,
// with its mode. False when the owner or the group cannot be given and
// differs, or the mode cannot be set.
bool GiveOwnerAndMode(int fd, const struct stat& held) {
  struct stat own;
  if (internal::LookAtOpened(fd, own) != 0) return false;
  const bool ownerRight = own.st_uid == held.st_uid && own.st_gid == held.st_gid;
  if (!ownerRight && fchown(fd, held.st_uid, held.st_gid) != 0) {
    if (own.st_uid != held.st_uid) return false;
    if (own.st_gid != held.st_gid && fchown(fd, static_cast<uid_t>(-1), held.st_gid) != 0) {
      return false;
    }
  }
  if (ownerRight && (own.st_mode & 07777) == (held.st_mode & 07777)) return true;
  return fchmod(fd, held.st_mode & 07777) == 0;
}

// Makes the new file `name` in the working directory `dir` (a stale one of
// this user's under the name replaced) with the permission bits `mode`, as
// the umask leaves them: nobody but this user can reach it in there. -1
// when it cannot be made.
int CreateNewFile(int dir, const std::string& name, mode_t mode) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    const int fd = openat(dir, name.c_str(),
                          O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
    struct stat st;
    if (fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !IsOwnRegularFile(st) ||
        unlinkat(dir, name.c_str(), 0) != 0) {
      return -1;
    }
  }
  return -1;
}

// Writes, gives the owner and mode, commits and closes the new file open
// on `fd`; `ready` false for a file that cannot have the owner or group.
uint16_t FillNewFile(int fd, std::string_view content, const Place& place, const std::string& name,
                     bool& ready) {
  ready = false;
  if (uint16_t code = WriteWhole(fd, content)) {
    close(fd);
    return internal::Failed(code);
  }
  internal::FileStepDone(FileStep::kWrite, name);
  if (!GiveOwnerAndMode(fd, place.held)) {
    close(fd);
    return 0;
  }
  if (const int error = internal::CommitDescriptor(fd, true)) {
    close(fd);
    return internal::Failed(internal::CommitFailure(error));
  }
  // An error at the close is a delayed write that failed (as NFS reports it).
  if (close(fd) != 0 && errno != EINTR) {
    const bool full = errno == ENOSPC || errno == EDQUOT;
    return internal::Failed(
        full ? kWriteFault : internal::DosErrorFromErrno(errno, internal::HostStep::kWrite));
  }
  internal::FileStepDone(FileStep::kClose, name);
  ready = true;
  return 0;
}

void ForgetPending() {
  if (Pending.active) CloseIfOpen(Pending.place.directory);
  Pending = Prepared{};
}

}  // namespace

uint16_t PrepareHeldReplacement(int16_t held, std::string_view extension, std::string_view name,
                                std::string_view content, std::size_t longestDirectory,
                                HeldReplacement& replacement) {
  ServicePoint();
  if (replacement.ready) AbandonHeldReplacement(replacement);
  replacement = HeldReplacement{};
  if (Pending.active) {
    HeldReplacement earlier{true, WorkDirectories[Pending.work].path, Pending.name};
    AbandonHeldReplacement(earlier);
  }
  internal::OpenHandle* entry = internal::FindHandle(held);
  if (entry == nullptr || internal::IsStandardHandle(held)) return internal::Failed(kHandleInvalid);
  if (entry->kind != internal::HandleKind::kFile || !entry->canWrite) {
    return internal::Failed(kAccessDenied);
  }
  Place place;
  if (!FindPlace(entry->fd, place)) return 0;
  const std::string work = WorkingLeaf(place.leaf, extension);
  const std::string file(name);
  const std::size_t known = WorkDirectories.size();
  uint16_t failure = 0;
  const int index = work == place.leaf ? -1 : UseWorkDirectory(place, work, failure);
  const bool made = index >= 0 && static_cast<std::size_t>(index) >= known;
  if (index < 0 || WorkDirectories[static_cast<std::size_t>(index)].path.size() > longestDirectory ||
      file.empty() || file.find('/') != std::string::npos) {
    CloseIfOpen(place.directory);
    if (made) RemoveIfEmpty(static_cast<std::size_t>(index));
    return failure;
  }
  const WorkDirectory& used = WorkDirectories[static_cast<std::size_t>(index)];
  struct stat old;
  if (static_cast<std::size_t>(index) >= known && !used.madeHere && work != file &&
      fstatat(used.fd, work.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 && IsOwnRegularFile(old)) {
    unlinkat(used.fd, work.c_str(), 0);  // an earlier version's working file
  }
  const int fd = CreateNewFile(used.fd, file, place.held.st_mode & 0777);
  if (fd < 0) {
    CloseIfOpen(place.directory);
    if (made) RemoveIfEmpty(static_cast<std::size_t>(index));
    return 0;
  }
  internal::FileStepDone(FileStep::kCreate, file);
  bool ready = false;
  uint16_t code = FillNewFile(fd, content, place, file, ready);
  if (code == 0 && ready) {
    if (const int error = internal::CommitDescriptor(used.fd, false)) {
      code = internal::Failed(internal::CommitFailure(error));
      ready = false;
    }
  }
  if (!ready) {
    if (unlinkat(used.fd, file.c_str(), 0) == 0) internal::FileStepDone(FileStep::kDelete, file);
    CloseIfOpen(place.directory);
    if (made) RemoveIfEmpty(static_cast<std::size_t>(index));
    return code;
  }
  Pending.active = true;
  Pending.place = place;
  Pending.work = static_cast<std::size_t>(index);
  Pending.name = file;
  replacement = HeldReplacement{true, used.path, file};
  return 0;
}

uint16_t CompleteHeldReplacement(int16_t held, HeldReplacement& replacement) {
  ServicePoint();
  internal::OpenHandle* entry = internal::FindHandle(held);
  if (!replacement.ready || !Pending.active || Pending.name != replacement.name ||
      WorkDirectories[Pending.work].path != replacement.directory || entry == nullptr ||
      entry->kind != internal::HandleKind::kFile) {
    return internal::Failed(kAccessDenied);
  }
  const Place& place = Pending.place;
  if (entry->device != place.held.st_dev || entry->inode != place.held.st_ino) {
    return internal::Failed(kAccessDenied);
  }
  // Whatever stands under the name now is replaced, never followed.
  const int workFd = WorkDirectories[Pending.work].fd;
  if (renameat(workFd, Pending.name.c_str(), place.directory, place.leaf.c_str()) != 0) {
    return internal::Failed(internal::DosErrorFromErrno(errno, internal::HostStep::kOther));
  }
  replacement.ready = false;
  const int error = internal::CommitDescriptor(place.directory, false);
  const std::string name = Pending.name;
  const std::string leaf = place.leaf;
  ForgetPending();
  internal::FileStepDone(FileStep::kRename, name, leaf);
  return error == 0 ? 0 : internal::Failed(internal::CommitFailure(error));
}

void AbandonHeldReplacement(HeldReplacement& replacement) {
  if (!replacement.ready) return;
  replacement.ready = false;
  if (!Pending.active || Pending.name != replacement.name ||
      WorkDirectories[Pending.work].path != replacement.directory) {
    return;
  }
  const std::string name = Pending.name;
  const int workFd = WorkDirectories[Pending.work].fd;
  ForgetPending();
  if (unlinkat(workFd, name.c_str(), 0) == 0) internal::FileStepDone(FileStep::kDelete, name);
}

void LeaveHeldReplacement(HeldReplacement& replacement) {
  if (!replacement.ready) return;
  replacement.ready = false;
  if (Pending.active && Pending.name == replacement.name &&
      WorkDirectories[Pending.work].path == replacement.directory) {
    ForgetPending();
  }
}

void ClearWorkDirectories() {
  ForgetPending();
  while (!WorkDirectories.empty()) RemoveIfEmpty(WorkDirectories.size() - 1);
}

WorkFileState FindWorkFile(std::string_view directory, std::string_view name) {
  ServicePoint();
  const std::string path(directory);
  const std::string file(name);
  if (file.empty() || file.find('/') != std::string::npos) return WorkFileState::kUnknown;
  struct stat opened;
  const internal::HostPlace place = internal::PlaceOf(path);
  const int fd = OpenOwnDirectoryAt(place.at, place.name(), opened);
  if (fd < 0) return WorkFileState::kUnknown;
  struct stat st;
  WorkFileState state = WorkFileState::kUnknown;
  if (fstatat(fd, file.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    if (S_ISREG(st.st_mode)) state = WorkFileState::kThere;
  } else if (errno == ENOENT) {
    state = WorkFileState::kGone;
  }
  close(fd);
  return state;
}

void RemoveWorkFile(std::string_view directory, std::string_view name) {
  ServicePoint();
  const std::string path(directory);
  const std::string file(name);
  if (file.empty() || file.find('/') != std::string::npos) return;
  struct stat opened;
  const internal::HostPlace place = internal::PlaceOf(path);
  const int fd = OpenOwnDirectoryAt(place.at, place.name(), opened);
  if (fd < 0) return;
  struct stat st;
  if (fstatat(fd, file.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
      unlinkat(fd, file.c_str(), 0) == 0) {
    internal::FileStepDone(FileStep::kDelete, file);
  }
  close(fd);
}

void RemoveEmptyWorkDirectory(std::string_view directory) {
  ServicePoint();
  const std::string path(directory);
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash + 1 == path.size()) return;
  const std::string parentPath = slash == 0 ? "/" : path.substr(0, slash);
  const std::string leaf = path.substr(slash + 1);
  const int parent = internal::OpenDirectoryPlace(parentPath, O_RDONLY);
  if (parent < 0) return;
  struct stat opened;
  const int fd = OpenOwnDirectoryAt(parent, leaf.c_str(), opened);
  if (fd >= 0) {
    close(fd);
    // Only an empty directory goes; this one stays while it holds anything.
    unlinkat(parent, leaf.c_str(), AT_REMOVEDIR);
  }
  close(parent);
}

uint16_t ReplaceHeldFile(int16_t held, std::string_view extension, std::string_view content,
                         bool& replaced) {
  replaced = false;
  internal::OpenHandle* entry = internal::FindHandle(held);
  std::string work;
  if (entry != nullptr && entry->kind == internal::HandleKind::kFile) {
    Place place;
    if (FindPlace(entry->fd, place)) work = WorkingLeaf(place.leaf, extension);
    CloseIfOpen(place.directory);
  }
  HeldReplacement replacement;
  uint16_t code =
      PrepareHeldReplacement(held, extension, work.empty() ? "$" : work, content, SIZE_MAX,
                             replacement);
  if (code != 0 || !replacement.ready) return code;
  const std::size_t used = Pending.work;
  code = CompleteHeldReplacement(held, replacement);
  if (replacement.ready) {
    AbandonHeldReplacement(replacement);
    code = 0;  // not replaced: the caller may rewrite in place
  } else {
    replaced = true;
  }
  if (used < WorkDirectories.size()) RemoveIfEmpty(used);
  return code;
}

namespace internal {

void ForgetHeldReplacements() {
  ForgetPending();
  for (WorkDirectory& used : WorkDirectories) {
    CloseIfOpen(used.parent);
    CloseIfOpen(used.fd);
  }
  WorkDirectories.clear();
}

}  // namespace internal

}  // namespace platform
