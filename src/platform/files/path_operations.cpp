// Operations on names: delete, rename, symbolic links, the host path of a
// name.
//
// A delete or rename is refused (kAccessDenied) while another process
// holds the file open. The handles of this process do not count: a program
// may hold a claim on a file while it renames a new one onto it. To look
// past them, their markers are taken away under the guard for the moment of
// the check and the host call, and put back after.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "platform/dos_codes.h"
#include "platform/files/dos_error_from_errno.h"
#include "platform/files/dos_names.h"
#include "platform/files/file_faults.h"
#include "platform/files/file_table.h"
#include "platform/files.h"
#include "platform/files/share_locks.h"
#include "platform/wait.h"

namespace platform {
namespace {

using internal::Failed;
using internal::ShareOutcome;

// A file a delete or rename acts on, opened only to look at its markers.
struct ExaminedFile {
  int fd = -1;
  bool writable = false;
  struct stat st = {};
};

// Opens the file to look at; a file that cannot be opened (missing,
// unreadable, a directory) is not looked at and the host call decides.
// Nothing is read, so nothing waits: a FIFO is opened without its writer.
void Examine(const std::string& path, ExaminedFile& file) {
  constexpr int kLookOnly = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  file.fd = open(path.c_str(), O_RDWR | kLookOnly);
  file.writable = file.fd >= 0;
  if (file.fd < 0) file.fd = open(path.c_str(), O_RDONLY | kLookOnly);
  if (file.fd < 0) return;
  if (fstat(file.fd, &file.st) != 0 || S_ISDIR(file.st.st_mode)) {
    close(file.fd);
    file.fd = -1;
  }
}

bool SameFile(const ExaminedFile& a, const ExaminedFile& b) {
  return a.st.st_dev == b.st.st_dev && a.st.st_ino == b.st.st_ino;
}

uint16_t CodeFor(const internal::ShareResult& result) {
  switch (result.outcome) {
    case ShareOutcome::kGranted: return 0;
    case ShareOutcome::kRefused: return internal::SharingRefused(kAccessDenied);
    case ShareOutcome::kNoLocks: return Failed(kNetworkRequestUnsupported);
    default: return Failed(internal::DosErrorFromErrno(result.error));
  }
}

struct SuspendedMarkers {
  int fd;
  uint8_t markers;
};

// Runs `act` (a host call giving 0 or an errno) unless another process
// holds one of `files` (distinct files) open; gives the DOS result. Closes
// the files.
template <typename Act>
uint16_t UnlessHeldByOthers(std::vector<ExaminedFile*> files, Act act) {
  files.erase(std::remove_if(files.begin(), files.end(),
                             [](const ExaminedFile* f) { return f->fd < 0; }),
              files.end());
  // Guards are taken in inode order, so two renames never wait on each other.
  std::sort(files.begin(), files.end(), [](const ExaminedFile* a, const ExaminedFile* b) {
    return a->st.st_dev != b->st.st_dev ? a->st.st_dev < b->st.st_dev
                                        : a->st.st_ino < b->st.st_ino;
  });

  std::vector<ExaminedFile*> guarded;
  std::vector<SuspendedMarkers> suspended;
  uint16_t code = 0;
  for (ExaminedFile* file : files) {
    if (!file->writable) continue;
    code = CodeFor(internal::TakeGuard(file->fd));
    if (code != 0) break;
    guarded.push_back(file);
  }
  for (ExaminedFile* file : files) {
    if (code != 0) break;
    for (internal::OpenHandle* own : internal::HandlesOnFile(file->st.st_dev, file->st.st_ino)) {
      internal::RemoveMarkers(own->fd, own->markers);
      suspended.push_back({own->fd, own->markers});
    }
    uint8_t held = 0;
    code = CodeFor(internal::HeldMarkers(file->fd, internal::kMarkOpen, held));
    if (code == 0 && held != 0) code = internal::SharingRefused(kAccessDenied);
  }
  if (code == 0) {
    if (int error = act()) code = Failed(internal::DosErrorFromErrno(error));
  }
  for (const SuspendedMarkers& own : suspended) internal::PlaceMarkers(own.fd, own.markers);
  for (ExaminedFile* file : guarded) internal::DropGuard(file->fd);
  for (ExaminedFile* file : files) close(file->fd);
  return code;
}

}  // namespace

uint16_t DeleteFile(std::string_view name) {
  ServicePoint();
  internal::HostName host;
  if (uint16_t code = internal::ResolveDosName(name, host)) return Failed(code);
  if (host.device != internal::Device::kNone) return Failed(kAccessDenied);
  if (!host.exists) return Failed(kFileNotFound);
  ExaminedFile file;
  Examine(host.path, file);
  const uint16_t code = UnlessHeldByOthers({&file}, [&] {
    return unlink(host.path.c_str()) == 0 ? 0 : errno;
  });
  if (code == 0) internal::FileStepDone(internal::FileStep::kDelete, host.leaf);
  return code;
}

uint16_t RenameFile(std::string_view from, std::string_view to) {
  ServicePoint();
  internal::HostName source;
  internal::HostName target;
  if (uint16_t code = internal::ResolveDosName(from, source)) return Failed(code);
  if (uint16_t code = internal::ResolveDosName(to, target)) return Failed(code);
  if (source.device != internal::Device::kNone || target.device != internal::Device::kNone) {
    return Failed(kAccessDenied);
  }
  if (!source.exists) return Failed(kFileNotFound);
  std::string targetPath = target.path;
  ExaminedFile sourceFile;
  ExaminedFile targetFile;
  Examine(source.path, sourceFile);
  if (target.exists && target.directory == source.directory && target.leaf == source.leaf) {
    // The same entry, spelled in another case: the rename changes its case.
    targetPath = internal::JoinPath(target.directory, target.spelled);
  } else if (target.exists) {
    Examine(target.path, targetFile);
    if (sourceFile.fd >= 0 && targetFile.fd >= 0 && SameFile(sourceFile, targetFile)) {
      close(targetFile.fd);  // two names of one file: looked at once
      targetFile.fd = -1;
    }
  }
  const uint16_t code = UnlessHeldByOthers({&sourceFile, &targetFile}, [&] {
    return rename(source.path.c_str(), targetPath.c_str()) == 0 ? 0 : errno;
  });
  if (code == 0) internal::FileStepDone(internal::FileStep::kRename, source.leaf, target.leaf);
  return code;
}

bool IsSymbolicLink(std::string_view name) {
  ServicePoint();
  internal::HostName host;
  if (internal::ResolveDosName(name, host) != 0 || !host.exists) return false;
  struct stat st;
  return lstat(host.path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

uint16_t ResolveName(std::string_view name, std::string& hostPath) {
  ServicePoint();
  hostPath.clear();
  internal::HostName host;
  if (uint16_t code = internal::ResolveDosName(name, host)) return code;
  hostPath = host.path;
  return 0;
}

}  // namespace platform
