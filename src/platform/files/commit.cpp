// CommitFile and CommitDirectoryEntry: what a program has written made
// durable, the file's data with fdatasync, a new file's entry with an fsync
// of the directory that holds it.
#include "platform/files/commit.h"

#include <fcntl.h>
#include <limits.h>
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
  char link[32];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char target[PATH_MAX];
  const ssize_t length = readlink(link, target, sizeof target);
  if (length <= 0 || length >= static_cast<ssize_t>(sizeof target) || target[0] != '/') {
    errno = ENOENT;
    return -1;
  }
  const std::string path(target, static_cast<std::size_t>(length));
  const std::size_t slash = path.rfind('/');
  const std::string directory = slash == 0 ? "/" : path.substr(0, slash);
  return open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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
  // A description of its own: the handle's holds go with the close, and
  // the data written through it are the file's, whichever descriptor asks.
  char link[32];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const int again = open(link, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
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
