// The errno table. Codes are those of DOS 3.30 (and the network codes of its
// redirector); a host error with no DOS counterpart is a general failure.
#include "platform/dos_errors.h"

#include <cerrno>

namespace platform::internal {
namespace {

struct ErrnoCode {
  int error;
  uint16_t code;
};

constexpr ErrnoCode kTable[] = {
    {ENOENT, 2},        // file not found (a missing directory is found earlier: 3)
    {ENOTDIR, 3},       // path not found
    {ENAMETOOLONG, 3},
    {ELOOP, 3},
    {EILSEQ, 3},        // a name the file system cannot store
    {EINVAL, 3},        // the same, from vfat, ntfs or cifs
    {EMFILE, 4},        // too many open files
    {ENFILE, 4},
    {EACCES, 5},        // access denied
    {EPERM, 5},
    {EROFS, 5},
    {EISDIR, 5},
    {ETXTBSY, 5},
    {EBUSY, 5},
    {ENOTEMPTY, 5},
    {ENOSPC, 5},        // no room for a directory entry; a failed write is 29
    {EDQUOT, 5},
    {EBADF, 6},         // handle invalid
    {ENOMEM, 8},        // insufficient memory
    {ENODEV, 15},       // disk drive invalid
    {ENXIO, 15},
    {EXDEV, 17},        // not same device
    {EFBIG, 29},        // write fault
    {EAGAIN, 32},       // sharing violation (a lock or lease of another program)
    {EDEADLK, 33},      // file-lock violation
    {ENOLCK, 50},       // unsupported network request
    {EOPNOTSUPP, 50},
    {EEXIST, 80},       // file exists
};

}  // namespace

uint16_t DosErrorFromErrno(int error, HostStep step) {
  if (error == EIO) {
    switch (step) {
      case HostStep::kRead: return 30;
      case HostStep::kWrite: return 29;
      case HostStep::kOther: return 31;
    }
  }
  for (const ErrnoCode& row : kTable) {
    if (row.error == error) return row.code;
  }
  return 31;
}

}  // namespace platform::internal
