// DOS handle services: open, create, close, read, write, seek, region locks
// and the extended error.
//
// Every handle has its own host descriptor (host_file_open.cpp opens it);
// the access mode is kept in its entry and enforced on each read and
// write. So is the handle's file pointer: each read and write names its
// place, and a seek is no host call but for the length.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/dos_codes.h"
#include "platform/files/claim_in_force.h"
#include "platform/files/dos_error_from_errno.h"
#include "platform/files/dos_names.h"
#include "platform/files/file_faults.h"
#include "platform/files/file_table.h"
#include "platform/files.h"
#include "platform/files/host_file_open.h"
#include "platform/files/open_mode.h"
#include "platform/files/share_locks.h"
#include "platform/wait.h"

namespace platform {
namespace {

using internal::Creation;
using internal::Failed;
using internal::HandleKind;
using internal::HostStep;
using internal::ModeReads;
using internal::ModeWrites;
using internal::OpenHandle;
using internal::ShareOutcome;

constexpr uint8_t kCompatibilityReadWrite = 2;  // how a create opens
constexpr int64_t kLargestPosition = 0xFFFFFFFF;
constexpr uint32_t kMostOneHostRead = 0x7FFFF000;  // Linux moves at most this much a call

uint16_t OpenDevice(internal::Device device, uint8_t mode, int16_t& handle) {
  if (internal::TableFull()) return Failed(kTooManyOpenFiles);
  OpenHandle entry;
  entry.kind = device == internal::Device::kNul ? HandleKind::kNul : HandleKind::kCon;
  entry.canRead = ModeReads(mode);
  entry.canWrite = ModeWrites(mode);
  handle = internal::AddHandle(std::move(entry));
  return 0;
}

uint16_t OpenNamed(std::string_view name, uint8_t mode, Creation creation, int16_t& handle) {
  ServicePoint();
  handle = kNoHandle;
  internal::NoteOpenRefusal(OpenRefusal::kNone);
  if (!internal::ModeIsValid(mode)) return Failed(kAccessCodeInvalid);
  // A file that is there is opened as spelled, looked up only on a miss; a
  // create looks first, so that it never makes a second file beside one
  // spelled in another case.
  internal::HostName host;
  const internal::NameLookup lookup =
      creation == Creation::kNone ? internal::NameLookup::kNone : internal::NameLookup::kWhole;
  if (uint16_t code = internal::ResolveDosName(name, host, lookup)) return Failed(code);
  if (host.device != internal::Device::kNone) {  // in a directory that is there
    if (uint16_t code = internal::ResolveDosName(name, host, internal::NameLookup::kDirectories)) {
      return Failed(code);
    }
    return OpenDevice(host.device, mode, handle);
  }
  return internal::OpenHostFile(name, host, mode, creation, handle);
}

// The file's host writes, through the disk-full switch.
ssize_t HostWrite(int fd, const uint8_t* bytes, size_t count, off_t at) {
  int64_t& left = internal::ActiveFileFaults().writeBytesLeft;
  if (left >= 0) {
    if (left == 0) {
      errno = ENOSPC;
      return -1;
    }
    if (static_cast<int64_t>(count) > left) count = static_cast<size_t>(left);
  }
  ssize_t done = pwrite(fd, bytes, count, at);
  if (done > 0 && left >= 0) left -= done;
  return done;
}

// The file's length: as the handle knows it within its open, or from the
// host (then known for the rest of the open where the handle is the file's
// sole writer). -1 with errno set when the host cannot tell.
int64_t FileLength(OpenHandle& entry) {
  if (entry.knownLength >= 0) return entry.knownLength;
  struct stat st;
  if (fstat(entry.fd, &st) != 0) return -1;
  if (internal::SoleWriter(entry)) entry.knownLength = st.st_size;
  return st.st_size;
}

// The bytes from `at` on that a write of `count` goes over in a file of
// `length` bytes, read just before the write.
void BytesWrittenOver(const OpenHandle& entry, int64_t at, uint32_t count, int64_t length,
                      std::vector<uint8_t>& over) {
  over.clear();
  if (at >= length) return;
  over.resize(static_cast<size_t>(std::min<int64_t>(count, length - at)));
  const ssize_t got = pread(entry.fd, over.data(), over.size(), at);
  over.resize(got > 0 ? static_cast<size_t>(got) : 0);
}

// Writes all of `count` bytes at `position`, or puts the file back as it
// was: its old bytes where the write went over them, its old length.
uint16_t WriteAllOrNothing(OpenHandle& entry, off_t position, const uint8_t* bytes,
                           uint32_t count) {
  const int64_t oldLength = FileLength(entry);
  if (oldLength < 0) return Failed(kWriteFault);
  std::vector<uint8_t> overwritten;
  BytesWrittenOver(entry, position, count, oldLength, overwritten);
  uint32_t done = 0;
  while (done < count) {
    ssize_t n = HostWrite(entry.fd, bytes + done, count - done, position + done);
    if (n > 0) {
      done += static_cast<uint32_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;
    }
  }
  if (done == count) {
    if (internal::SoleWriter(entry)) entry.knownLength = std::max<int64_t>(oldLength, position + count);
    return 0;
  }
  // Best effort: where putting back fails as well, nothing more can be done,
  // and nothing of the file is known any longer.
  bool putBack = ftruncate(entry.fd, oldLength) == 0;
  if (!overwritten.empty()) {
    putBack = pwrite(entry.fd, overwritten.data(), overwritten.size(), position) ==
                  static_cast<ssize_t>(overwritten.size()) &&
              putBack;
  }
  if (!putBack) entry.knownLength = -1;
  return Failed(kWriteFault);
}

}  // namespace

uint16_t OpenFile(std::string_view name, uint8_t mode, int16_t& handle) {
  return OpenNamed(name, mode, Creation::kNone, handle);
}

uint16_t CreateFile(std::string_view name, int16_t& handle) {
  return OpenNamed(name, kCompatibilityReadWrite, Creation::kCreate, handle);
}

uint16_t CreateNewFile(std::string_view name, int16_t& handle) {
  return OpenNamed(name, kCompatibilityReadWrite, Creation::kCreateNew, handle);
}

uint16_t CloseFile(int16_t handle) {
  ServicePoint();
  OpenHandle* entry = internal::FindHandle(handle);
  if (entry == nullptr) return Failed(kHandleInvalid);
  if (internal::IsStandardHandle(handle)) return 0;
  const int fd = entry->fd;
  const std::string name = std::move(entry->name);
  internal::RemoveHandle(handle);
  // The descriptor is gone whatever close says; an error is a delayed write
  // that failed (as NFS reports it).
  if (fd >= 0 && close(fd) != 0 && errno != EINTR) {
    const bool full = errno == ENOSPC || errno == EDQUOT;
    return Failed(full ? kWriteFault : internal::DosErrorFromErrno(errno, HostStep::kWrite));
  }
  internal::FileStepDone(internal::FileStep::kClose, name);
  return 0;
}

uint16_t ReadFile(int16_t handle, void* buffer, uint32_t count, uint32_t& got) {
  ServicePoint();
  got = 0;
  OpenHandle* entry = internal::FindHandle(handle);
  if (entry == nullptr) return Failed(kHandleInvalid);
  if (!entry->canRead) return Failed(kAccessDenied);
  if (entry->kind == HandleKind::kNul) return 0;
  if (entry->kind == HandleKind::kCon) {
    got = internal::ReadConsoleBytes(buffer, count);
    return 0;
  }
  uint8_t* bytes = static_cast<uint8_t*>(buffer);
  uint32_t done = 0;
  bool atEnd = false;
  while (done < count) {
    const uint32_t wanted = count - done;
    ssize_t n = pread(entry->fd, bytes + done, wanted, entry->position + done);
    if (n > 0) {
      done += static_cast<uint32_t>(n);
      // A regular file (the only kind a handle opens) reads short only at
      // its end, or past the most one host read moves: no second read to
      // be told so.
      if (static_cast<uint32_t>(n) < std::min(wanted, kMostOneHostRead)) {
        atEnd = static_cast<uint32_t>(n) < wanted;
        break;
      }
    } else if (n == 0) {
      atEnd = true;
      break;
    } else if (errno != EINTR) {
      return Failed(internal::DosErrorFromErrno(errno, HostStep::kRead));
    }
  }
  if (atEnd && internal::SoleWriter(*entry)) entry->knownLength = entry->position + done;
  got = done;
  entry->position += done;
  return 0;
}

uint16_t WriteFile(int16_t handle, const void* buffer, uint32_t count, uint32_t& written) {
  ServicePoint();
  written = 0;
  OpenHandle* entry = internal::FindHandle(handle);
  if (entry == nullptr) return Failed(kHandleInvalid);
  if (!entry->canWrite) return Failed(kAccessDenied);
  if (entry->kind == HandleKind::kNul) {
    written = count;
    return 0;
  }
  if (entry->kind == HandleKind::kCon) {
    ConsoleWrite(std::string_view(static_cast<const char*>(buffer), count));
    written = count;
    return 0;
  }
  if (count == 0) {
    if (ftruncate(entry->fd, entry->position) != 0) {
      entry->knownLength = -1;
      return Failed(kWriteFault);
    }
    if (internal::SoleWriter(*entry)) entry->knownLength = entry->position;
    internal::FileStepDone(internal::FileStep::kWrite, entry->name);
    return 0;
  }
  internal::HoldBeforeWrite(entry->name);
  if (uint16_t code = internal::ClaimStillInForce(*entry)) return code;
  if (uint16_t code = WriteAllOrNothing(*entry, entry->position,
                                        static_cast<const uint8_t*>(buffer), count)) {
    return code;
  }
  entry->position += count;
  written = count;
  internal::FileStepDone(internal::FileStep::kWrite, entry->name);
  return 0;
}

uint16_t SeekFile(int16_t handle, int32_t offset, uint8_t method, uint32_t& position) {
  ServicePoint();
  position = 0;
  OpenHandle* entry = internal::FindHandle(handle);
  if (entry == nullptr) return Failed(kHandleInvalid);
  if (method > 2) return Failed(kFunctionInvalid);
  if (entry->kind != HandleKind::kFile) return 0;
  int64_t base = 0;
  if (method == 1) {
    base = entry->position;
  } else if (method == 2) {
    base = FileLength(*entry);
    if (base < 0) return Failed(internal::DosErrorFromErrno(errno));
  }
  const int64_t target = base + offset;
  if (target < 0 || target > kLargestPosition) return Failed(kSeekError);
  entry->position = target;
  position = static_cast<uint32_t>(target);
  return 0;
}

uint16_t LockFileRegion(int16_t handle, bool unlock, uint32_t offset, uint32_t length) {
  ServicePoint();
  OpenHandle* entry = internal::FindHandle(handle);
  if (entry == nullptr) return Failed(kHandleInvalid);
  if (entry->kind != HandleKind::kFile || length == 0) return 0;
  auto& regions = entry->regions;
  if (unlock) {
    for (auto it = regions.begin(); it != regions.end(); ++it) {
      if (it->offset == offset && it->length == length) {
        internal::UnlockBytes(entry->fd, offset, length);
        regions.erase(it);
        return 0;
      }
    }
    return Failed(kLockViolation);  // DOS unlocks only a region exactly as it was locked
  }
  const uint64_t end = uint64_t{offset} + length;
  for (const internal::LockedRegion& held : regions) {
    if (offset < uint64_t{held.offset} + held.length && held.offset < end) {
      return Failed(kLockViolation);
    }
  }
  const internal::ShareResult result =
      internal::LockBytes(entry->fd, entry->fdWritable, offset, length);
  switch (result.outcome) {
    case ShareOutcome::kGranted: regions.push_back({offset, length}); return 0;
    case ShareOutcome::kRefused: return Failed(kLockViolation);
    case ShareOutcome::kNoLocks: return Failed(kNetworkRequestUnsupported);
    default: return Failed(internal::DosErrorFromErrno(result.error));
  }
}

uint16_t ExtendedError() {
  ServicePoint();
  return internal::LastExtendedError();
}

OpenRefusal LastOpenRefusal() {
  ServicePoint();
  return internal::NotedOpenRefusal();
}

}  // namespace platform
