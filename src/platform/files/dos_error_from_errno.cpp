// The table's codes are those of DOS 3.30 (and the network codes of its
// redirector); a host error with no DOS counterpart is a general failure.
#include "platform/files/dos_error_from_errno.h"

#include <cerrno>

#include "platform/dos_codes.h"

namespace platform::internal {
namespace {

struct ErrnoCode {
  int error;
  uint16_t code;
};

constexpr ErrnoCode kTable[] = {
    {ENOENT, kFileNotFound},  // a missing directory is found earlier: kPathNotFound
    {ENOTDIR, kPathNotFound},
    {ENAMETOOLONG, kPathNotFound},
    {ELOOP, kPathNotFound},
    {EILSEQ, kPathNotFound},  // a name the file system cannot store
    {EINVAL, kPathNotFound},  // the same, from vfat, ntfs or cifs
    {EMFILE, kTooManyOpenFiles},
    {ENFILE, kTooManyOpenFiles},
    {EACCES, kAccessDenied},
    {EPERM, kAccessDenied},
    {EROFS, kAccessDenied},
    {EISDIR, kAccessDenied},
    {ETXTBSY, kAccessDenied},
    {EBUSY, kAccessDenied},
    {ENOTEMPTY, kAccessDenied},
    {ENOSPC, kAccessDenied},  // no room for a directory entry; a failed write is kWriteFault
    {EDQUOT, kAccessDenied},
    {EBADF, kHandleInvalid},
    {ENOMEM, kInsufficientMemory},
    {ENODEV, kDriveInvalid},
    {ENXIO, kDriveInvalid},
    {EXDEV, kNotSameDevice},
    {EFBIG, kWriteFault},
    {EAGAIN, kSharingViolation},  // a lock or lease of another program
    {EDEADLK, kLockViolation},
    {ENOLCK, kNetworkRequestUnsupported},
    {EOPNOTSUPP, kNetworkRequestUnsupported},
    {EEXIST, kFileExists},
};

}  // namespace

uint16_t DosErrorFromErrno(int error, HostStep step) {
  if (error == EIO) {
    switch (step) {
      case HostStep::kRead: return kReadFault;
      case HostStep::kWrite: return kWriteFault;
      case HostStep::kOther: return kGeneralFailure;
    }
  }
  for (const ErrnoCode& row : kTable) {
    if (row.error == error) return row.code;
  }
  return kGeneralFailure;
}

}  // namespace platform::internal
