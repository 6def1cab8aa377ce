// CommitFile and CommitDirectoryEntry: what a program has written made
// durable, the file's data with fdatasync, a new file's entry with an fsync
// of the directory that holds it; CloseFileCommitted, whose order follows
// where the file's disk is.
#include "platform/files/commit.h"

#include <fcntl.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/dos_codes.h"
#include "platform/files.h"
#include "platform/files/dos_error_from_errno.h"
#include "platform/files/file_faults.h"
#include "platform/files/file_table.h"
#include "platform/files/held_directories.h"
#include "platform/wait.h"

namespace platform {

namespace internal {

int CommitDescriptor(int fd, bool dataOnly) {
  if (ActiveFileFaults().commitsFail) return EIO;
  for (;;) {
    if ((dataOnly ? fdatasync(fd) : fsync(fd)) == 0) return 0;
    if (errno != EINTR) return errno;
  }
}

uint16_t CommitFailure(int error) {
  if (error == EIO || error == ENOSPC || error == EDQUOT) return kWriteFault;
  return DosErrorFromErrno(error, HostStep::kWrite);
}

}  // namespace internal

namespace {

// The directory that holds the file open on `fd`, opened for reading (an
// fsync needs more than a path descriptor); -1 with errno set.
int OpenHoldingDirectory(int fd) {
  const std::string path = internal::PathOfDescriptor(fd);
  if (path.empty()) {
    errno = ENOENT;
    return -1;
  }
  const std::size_t slash = path.rfind('/');
  const std::string directory = slash == 0 ? "/" : path.substr(0, slash);
  return internal::OpenDirectoryPlace(directory, O_RDONLY);
}

// statfs's f_type of the kinds TypeOfAnotherHost names, for a mount the
// kernel's table does not show.
constexpr long kMagicsOfAnotherHost[] = {0x65735546, 0x6969,     0x517B,     0xFF534D42,
                                         0xFE534D42, 0x00C36400, 0x01021997, 0x5346414F};

// For each file system (st_dev) met this run, whether it is one of those:
// a property of the mount, looked at once.
std::vector<std::pair<uint64_t, bool>> KnownFileSystems;

bool OnAnotherHostsDisk(int fd, uint64_t device) {
  for (const auto& [known, remote] : KnownFileSystems) {
    if (known == device) return remote;
  }
  bool remote = false;
  const std::string type = internal::MountedType(device);
  if (!type.empty()) {
    remote = internal::TypeOfAnotherHost(type);
  } else {
    struct statfs fs {};
    if (fstatfs(fd, &fs) != 0) return false;
    for (const long magic : kMagicsOfAnotherHost) remote = remote || fs.f_type == magic;
  }
  KnownFileSystems.emplace_back(device, remote);
  return remote;
}

// The file descriptor of an open file handle; -1 for a device or a
// standard handle, which have nothing to commit, and -2 for a handle not
// open.
int FileDescriptor(int16_t handle) {
  internal::OpenHandle* entry = internal::FindHandle(handle);
  if (entry == nullptr) return -2;
  if (internal::IsStandardHandle(handle) || entry->kind != internal::HandleKind::kFile) return -1;
  return entry->fd;
}

}  // namespace

bool internal::TypeOfAnotherHost(std::string_view type) {
  if (type == "fuse" || type.starts_with("fuse.")) return true;
  for (const std::string_view remote : {"nfs", "nfs4", "cifs", "smb3", "smbfs", "ceph", "9p", "afs"}) {
    if (type == remote) return true;
  }
  return false;
}

std::string internal::MountedType(uint64_t device) {
  std::FILE* table = std::fopen("/proc/self/mountinfo", "re");
  if (table == nullptr) return "";
  const std::string wanted = std::to_string(major(device)) + ":" + std::to_string(minor(device)) + " ";
  std::string type;
  char* line = nullptr;
  size_t room = 0;
  while (type.empty() && getline(&line, &room, table) > 0) {
    // "36 35 98:0 /root /mount options [optional fields] - type source options"
    const std::string_view text(line);
    std::size_t at = text.find(' ');
    if (at != std::string_view::npos) at = text.find(' ', at + 1);
    if (at == std::string_view::npos || text.substr(at + 1, wanted.size()) != wanted) continue;
    const std::size_t dash = text.find(" - ", at);
    if (dash == std::string_view::npos) continue;
    const std::string_view rest = text.substr(dash + 3);
    type.assign(rest.substr(0, rest.find(' ')));
  }
  std::free(line);
  std::fclose(table);
  return type;
}

void internal::ForgetFileSystems() { KnownFileSystems.clear(); }

uint16_t CommitFile(int16_t handle) {
  ServicePoint();
  const int fd = FileDescriptor(handle);
  if (fd == -2) return internal::Failed(kHandleInvalid);
  if (fd < 0) return 0;
  const int error = internal::CommitDescriptor(fd, true);
  return error == 0 ? 0 : internal::Failed(internal::CommitFailure(error));
}

uint16_t CloseFileCommitted(int16_t handle) {
  ServicePoint();
  const int fd = FileDescriptor(handle);
  if (fd < 0) return CloseFile(handle);
  // On another host's disk the close sends the write to the servers and
  // waits for them, as a commit does in one step: the commit first holds
  // the file no longer, and spares the second descriptor's open.
  if (OnAnotherHostsDisk(fd, internal::FindHandle(handle)->device)) {
    const int error = internal::CommitDescriptor(fd, true);
    const uint16_t closed = CloseFile(handle);
    if (error != 0) return internal::Failed(internal::CommitFailure(error));
    return closed;
  }
  // A description of its own: the handle's holds go with the close, and
  // the data written through it are the file's, whichever descriptor asks.
  const int again = internal::OpenAnotherDescription(fd);
  int error = 0;
  if (again < 0) error = internal::CommitDescriptor(fd, true);
  const uint16_t closed = CloseFile(handle);
  if (again >= 0) {
    error = internal::CommitDescriptor(again, true);
    close(again);
  }
  if (closed != 0) return closed;
  return error == 0 ? 0 : internal::Failed(internal::CommitFailure(error));
}

uint16_t CommitDirectoryEntry(int16_t handle) {
  ServicePoint();
  const int fd = FileDescriptor(handle);
  if (fd == -2) return internal::Failed(kHandleInvalid);
  if (fd < 0) return 0;
  const int directory = OpenHoldingDirectory(fd);
  if (directory < 0) {
    return internal::Failed(internal::DosErrorFromErrno(errno, internal::HostStep::kOther));
  }
  const int error = internal::CommitDescriptor(directory, false);
  close(directory);
  return error == 0 ? 0 : internal::Failed(internal::CommitFailure(error));
}

}  // namespace platform
