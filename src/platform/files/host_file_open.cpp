// The open of a handle's host file, step by step: the entry looked up in
// any case (OpenLookedUp), opened read-write or, for an open that only
// reads a file this process may not write, read-only (OpenForMode), its
// markers claimed (ClaimShare, with a create-new's race settled, and the
// turns of writers that wait given way to, taken or ended: open_turns.h),
// a create's file emptied, the handle's entry made.
//
// The descriptor is opened read-write where the host allows it whatever
// the DOS access mode, so that its sharing markers can always be placed;
// the access mode is kept in the handle's entry and enforced on each read
// and write.
#include "platform/files/host_file_open.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/dos_codes.h"
#include "platform/files/dos_error_from_errno.h"
#include "platform/files/file_faults.h"
#include "platform/files/file_table.h"
#include "platform/files/held_directories.h"
#include "platform/files/open_entry.h"
#include "platform/files/open_mode.h"
#include "platform/files/open_turns.h"
#include "platform/files/share_locks.h"

namespace platform::internal {
namespace {

// The descriptor an open works from.
struct HostOpen {
  int fd = -1;
  bool writable = false;  // opened read-write, not read-only
  struct stat st {};      // the file as the open found it
};

// Removes the file a create-new has just made (`made` is its fstat) when
// the directory's entry `leaf` still is that file.
void RemoveMadeFile(const HostName& host, const struct stat& made) {
  const int dir = OpenDirectoryPlace(host.directory, O_PATH);
  if (dir < 0) return;
  struct stat now;
  if (fstatat(dir, host.leaf.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
      now.st_dev == made.st_dev && now.st_ino == made.st_ino) {
    unlinkat(dir, host.leaf.c_str(), 0);
  }
  close(dir);
}

// Opens the entry `host` names with `flags`. A name taken as spelled
// (`asSpelled`) that does not open as spelled is looked up on disk, every
// directory on the way, and tried again; an open of a file that is there
// scans the directory for the last component's case only when no entry is
// spelled so. Gives the open, or sets `code` to the lookup's failure.
EntryOpen OpenLookedUp(std::string_view name, HostName& host, int flags, uint16_t& code) {
  EntryOpen opened = OpenEntry(host.directory, host.leaf, flags);
  if (opened.fd >= 0 || opened.refusal != OpenRefusal::kNone) return opened;
  std::string onDisk;
  if (host.asSpelled && !(flags & O_CREAT) && opened.error == ENOENT) {
    // A directory that lists as spelled is the one the file is in.
    const uint16_t found = FindEntryByScan(host.directory, host.leaf, onDisk);
    if (found == kFileNotFound) return opened;
    if (found == 0) {
      host.asSpelled = false;
      if (onDisk == host.leaf) return opened;  // an entry spelled so after all: a link to nothing
      host.leaf = onDisk;
      host.path = JoinPath(host.directory, host.leaf);
      return OpenEntry(host.directory, host.leaf, flags);
    }
  }
  if (host.asSpelled) {
    HostName found;
    code = ResolveDosName(name, found, NameLookup::kDirectories);
    if (code != 0) return opened;
    const bool moved = found.directory != host.directory;
    host = std::move(found);
    if (moved) opened = OpenEntry(host.directory, host.leaf, flags);
  }
  if (!(flags & O_CREAT) && opened.fd < 0 && opened.error == ENOENT &&
      FindEntryByScan(host.directory, host.leaf, onDisk) == 0 && onDisk != host.leaf) {
    host.leaf = onDisk;
    host.path = JoinPath(host.directory, host.leaf);
    opened = OpenEntry(host.directory, host.leaf, flags);
  }
  return opened;
}

// The host flags of the first open: read-write always, and a create's.
int HostFlags(Creation creation) {
  switch (creation) {
    case Creation::kCreate: return O_RDWR | O_CREAT;
    case Creation::kCreateNew: return O_RDWR | O_CREAT | O_EXCL;
    case Creation::kNone: break;
  }
  return O_RDWR;
}

// A refusal of the read-write open that a read-only open may get past: a
// file this process may read but not write.
bool RefusedOnlyWriting(const EntryOpen& opened) {
  const int error = opened.error;
  return opened.fd < 0 && opened.refusal == OpenRefusal::kNone &&
         (error == EACCES || error == EPERM || error == EROFS || error == ETXTBSY);
}

// Opens the entry for `mode`: read-write, or, for a plain open that only
// reads, read-only where read-write is refused. 0, or the DOS code.
uint16_t OpenForMode(std::string_view name, HostName& host, uint8_t mode, Creation creation,
                     HostOpen& out) {
  uint16_t code = 0;
  EntryOpen opened = OpenLookedUp(name, host, HostFlags(creation), code);
  if (code != 0) return Failed(code);
  out.writable = opened.fd >= 0;
  if (creation == Creation::kNone && !ModeWrites(mode) && RefusedOnlyWriting(opened)) {
    opened = OpenEntry(host.directory, host.leaf, O_RDONLY);
  }
  if (opened.fd < 0) {
    NoteOpenRefusal(opened.refusal);
    return Failed(DosErrorFromErrno(opened.error));
  }
  out.fd = opened.fd;
  out.st = opened.st;
  return 0;
}

// Between a create-new's exclusive create and its claim another node may
// open the new file: refused by that node's hold, or granted on a file it
// has written, the create finds the file there for that node, and so it
// is for this one, as when the create had come second.
bool AnotherNodeOpenedItFirst(HostOpen& opened, const ShareResult& claim) {
  return claim.outcome == ShareOutcome::kRefused ||
         (claim.outcome == ShareOutcome::kGranted && fstat(opened.fd, &opened.st) == 0 &&
          opened.st.st_size != 0);
}

// The DOS code of a claim that was not granted (its descriptor closed).
uint16_t ClaimRefusal(const ShareResult& claim, const HostName& host, const HostOpen& opened,
                      uint8_t mode, Creation creation) {
  switch (claim.outcome) {
    case ShareOutcome::kRefused: {
      const bool compatibility =
          ModeSharing(mode) == kSharingCompatibility || creation != Creation::kNone;
      return SharingRefused(compatibility ? kCriticalSharingViolation : kAccessDenied);
    }
    case ShareOutcome::kNoLocks:
      // A mount without locks changes nothing: not even a new empty file.
      if (creation == Creation::kCreateNew) RemoveMadeFile(host, opened.st);
      return Failed(kNetworkRequestUnsupported);
    default: return Failed(DosErrorFromErrno(claim.error));
  }
}

// Empties the file a create has opened and claimed. 0, or the DOS code.
uint16_t EmptyFile(int fd) {
  if (ftruncate(fd, 0) == 0) return 0;
  return Failed(DosErrorFromErrno(errno, HostStep::kWrite));
}

// Puts the open in the table as a handle of `mode`; gives its number.
int16_t AddFileHandle(const HostOpen& opened, uint8_t mode, uint8_t markers,
                      const HostName& host) {
  OpenHandle entry;
  entry.fd = opened.fd;
  entry.canRead = ModeReads(mode);
  entry.canWrite = ModeWrites(mode);
  entry.fdWritable = opened.writable;
  entry.markers = markers;
  entry.device = opened.st.st_dev;
  entry.inode = opened.st.st_ino;
  entry.name = host.leaf;
  entry.path = host.path;
  return AddHandle(std::move(entry));
}

}  // namespace

uint16_t OpenHostFile(std::string_view name, HostName& host, uint8_t mode, Creation creation,
                      int16_t& handle) {
  if (TableFull()) return Failed(kTooManyOpenFiles);
  HostOpen opened;
  if (uint16_t code = OpenForMode(name, host, mode, creation, opened)) return code;
  if (creation == Creation::kCreateNew) FileStepDone(FileStep::kExclusiveCreate, host.leaf);
  const uint8_t markers = MarkersForMode(mode);
  const TurnClaim turn = creation == Creation::kNone ? TurnClaimFor(mode, opened.st) : TurnClaim{};
  const ShareResult claim =
      ClaimShare(opened.fd, opened.writable, markers, host.leaf, turn.giveWayTo);
  if (creation == Creation::kCreateNew && AnotherNodeOpenedItFirst(opened, claim)) {
    close(opened.fd);
    return Failed(kFileExists);
  }
  if (claim.outcome != ShareOutcome::kGranted) {
    const bool turnKept = claim.outcome == ShareOutcome::kRefused && turn.takes &&
                          KeepTurn(opened.fd, opened.st, markers);
    if (!turnKept) close(opened.fd);
    return ClaimRefusal(claim, host, opened, mode, creation);
  }
  EndTurnOn(opened.st);
  if (creation == Creation::kCreate) {
    if (uint16_t code = EmptyFile(opened.fd)) {
      close(opened.fd);
      return code;
    }
  }
  handle = AddFileHandle(opened, mode, markers, host);
  if (creation != Creation::kNone) FileStepDone(FileStep::kCreate, host.leaf);
  return 0;
}

}  // namespace platform::internal
