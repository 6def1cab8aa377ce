// A new file given the owner, group and mode of the directory it is made
// in, so that a program run as root (or as another user of the directory)
// leaves a file the directory's other users can use.
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>

#include <string>
#include <vector>

#include "platform/dos_codes.h"
#include "platform/files.h"
#include "platform/files/dos_error_from_errno.h"
#include "platform/files/dos_names.h"
#include "platform/files/file_table.h"
#include "platform/wait.h"

namespace platform {
namespace {

using internal::Failed;

std::string UserName(uid_t uid) {
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr) {
    return found->pw_name;
  }
  return "uid " + std::to_string(uid);
}

std::string GroupName(gid_t gid) {
  long size = sysconf(_SC_GETGR_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  group entry{};
  group* found = nullptr;
  if (getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr) {
    return found->gr_name;
  }
  return "gid " + std::to_string(gid);
}

bool InGroup(gid_t gid) {
  if (getegid() == gid) return true;
  const int count = getgroups(0, nullptr);
  if (count <= 0) return false;
  std::vector<gid_t> groups(static_cast<std::size_t>(count));
  const int got = getgroups(count, groups.data());
  for (int i = 0; i < got; ++i) {
    if (groups[static_cast<std::size_t>(i)] == gid) return true;
  }
  return false;
}

// The directory of `name` and what it asks of a new file in it.
struct Wanted {
  SharedFileOwner owner;
  struct stat directory = {};
};

uint16_t LookAtDirectory(std::string_view name, Wanted& wanted) {
  internal::HostName host;
  if (uint16_t code = internal::ResolveDosName(name, host, internal::NameLookup::kWhole)) {
    return code;
  }
  wanted.owner.exists = host.exists;
  if (host.device != internal::Device::kNone) return kAccessDenied;
  if (stat(host.directory.c_str(), &wanted.directory) != 0) {
    return internal::DosErrorFromErrno(errno == ENOENT ? ENOTDIR : errno);
  }
  const struct stat& dir = wanted.directory;
  SharedFileOwner& owner = wanted.owner;
  owner.directory = host.directory;
  owner.owner = UserName(dir.st_uid);
  owner.group = GroupName(dir.st_gid);
  const bool root = geteuid() == 0;
  owner.ownerGiven = root || dir.st_uid == geteuid();
  owner.groupGiven = root || (dir.st_mode & S_ISGID) != 0 || InGroup(dir.st_gid);
  return 0;
}

// Removes the file just made on `fd` from `directory`'s entry `leaf`,
// when the entry still is that file.
void RemoveMade(const std::string& directory, const std::string& leaf, int fd) {
  const int dir = open(directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return;
  struct stat made;
  struct stat named;
  if (fstat(fd, &made) == 0 && fstatat(dir, leaf.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
      made.st_dev == named.st_dev && made.st_ino == named.st_ino) {
    unlinkat(dir, leaf.c_str(), 0);
  }
  close(dir);
}

// Gives the new file on `fd` the directory's owner and group and the
// group's read and write bits where the directory is group-writable (the
// owner and group first: a change of them may clear bits the mode then
// sets). False when the host refuses.
bool GiveOwnerGroupMode(int fd, const struct stat& dir) {
  struct stat st;
  if (fstat(fd, &st) != 0) return false;
  if ((st.st_uid != dir.st_uid || st.st_gid != dir.st_gid) &&
      fchown(fd, st.st_uid == dir.st_uid ? static_cast<uid_t>(-1) : dir.st_uid,
             st.st_gid == dir.st_gid ? static_cast<gid_t>(-1) : dir.st_gid) != 0) {
    return false;
  }
  const mode_t made = st.st_mode & 07777;
  const mode_t mode = (dir.st_mode & S_IWGRP) ? made | S_IRGRP | S_IWGRP : made;
  return mode == made || fchmod(fd, mode) == 0;
}

}  // namespace

uint16_t OwnerOfSharedFile(std::string_view name, SharedFileOwner& owner) {
  ServicePoint();
  owner = SharedFileOwner{};
  Wanted wanted;
  if (uint16_t code = LookAtDirectory(name, wanted)) return Failed(code);
  owner = wanted.owner;
  return 0;
}

uint16_t CreateNewSharedFile(std::string_view name, int16_t& handle) {
  ServicePoint();
  handle = kNoHandle;
  Wanted wanted;
  if (uint16_t code = LookAtDirectory(name, wanted)) return Failed(code);
  if (!wanted.owner.ownerGiven || !wanted.owner.groupGiven) return Failed(kAccessDenied);
  if (uint16_t code = CreateNewFile(name, handle)) return code;
  internal::OpenHandle* entry = internal::FindHandle(handle);
  if (entry == nullptr || entry->kind != internal::HandleKind::kFile) return 0;  // a device
  if (GiveOwnerGroupMode(entry->fd, wanted.directory)) return 0;
  const int fd = entry->fd;
  RemoveMade(wanted.owner.directory, entry->name, fd);
  CloseFile(handle);
  handle = kNoHandle;
  return Failed(kAccessDenied);
}

std::string FileOwnerName(int16_t handle) {
  ServicePoint();
  const internal::OpenHandle* entry = internal::FindHandle(handle);
  struct stat st;
  if (entry == nullptr || entry->kind != internal::HandleKind::kFile || fstat(entry->fd, &st) != 0) {
    return {};
  }
  return UserName(st.st_uid);
}

}  // namespace platform
