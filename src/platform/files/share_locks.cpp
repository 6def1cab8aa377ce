// Every lock is an open file description lock set without waiting; only
// another process's guard is waited for, and that only briefly. EAGAIN and EACCES from a lock call
// are a refusal; EINVAL, ENOLCK and EOPNOTSUPP a file system that cannot
// hold the locks.
#include "platform/files/share_locks.h"

#include <fcntl.h>
#include <sys/types.h>
#include <time.h>

#include <algorithm>
#include <cerrno>

#include "platform/files/file_faults.h"
#include "platform/files/open_mode.h"
#include "platform/internal.h"
#include "platform/wait.h"

namespace platform::internal {
namespace {

static_assert(sizeof(off_t) == 8, "the markers lie beyond 2^32 and need a 64-bit off_t");

constexpr off_t kGuardByte = off_t{1} << 62;
constexpr int kMarkerCount = 4;

// How long another process's guard is waited for: kGuardPauses pauses of
// kGuardPauseNs, a hundred times what a claim takes on a busy host.
constexpr int kGuardPauses = 100;
constexpr long kGuardPauseNs = 1'000'000;

off_t MarkerByte(int index) { return kGuardByte + 1 + index; }
off_t TurnByte(int64_t turn) { return kGuardByte + 1 + kMarkerCount + turn; }
constexpr off_t kLastTurnByte = kGuardByte + 1 + kMarkerCount + kTurnCount - 1;
static_assert(kTurnCount < (off_t{1} << 61), "the turns lie far below the largest offset");

// One lock call; 0 or the errno. The fault switch stands in for a mount
// without lock support.
int LockCall(int fd, int command, struct flock& lock) {
  if (ActiveFileFaults().noLocks) return EOPNOTSUPP;
  for (;;) {
    if (fcntl(fd, command, &lock) == 0) return 0;
    if (errno != EINTR) return errno;
  }
}

struct flock Range(short type, off_t start, off_t length) {
  struct flock lock = {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = start;
  lock.l_len = length;
  lock.l_pid = 0;
  return lock;
}

ShareResult FromError(int error) {
  if (error == 0) return {};
  if (error == EAGAIN || error == EACCES) return {ShareOutcome::kRefused, error};
  if (error == EINVAL || error == ENOLCK || error == EOPNOTSUPP) {
    return {ShareOutcome::kNoLocks, error};
  }
  return {ShareOutcome::kFailed, error};
}

// A test lock is never refused: anything but "no locks" is a failure.
ShareResult ProbeError(int error) {
  ShareResult result = FromError(error);
  if (result.outcome == ShareOutcome::kRefused) result.outcome = ShareOutcome::kFailed;
  return result;
}

// A run of neighbouring markers, which one lock call covers.
struct MarkerRun {
  int first = 0;
  int count = 0;  // 0: no further run
};

// The first run of `markers` at index `from` or above.
MarkerRun NextRun(uint8_t markers, int from) {
  MarkerRun run;
  int i = from;
  while (i < kMarkerCount && !(markers & (1 << i))) ++i;
  run.first = i;
  while (i < kMarkerCount && (markers & (1 << i))) ++i;
  run.count = i - run.first;
  return run;
}

// Adds to `held` the markers from `first` to `last` that other descriptions
// hold. One test lock over the range answers when none is held, the usual
// case; a lock it meets marks the markers it covers, and the parts of the
// range on either side of it are asked again, unless a marker of `enough`
// is found (the answer is then known).
ShareResult ProbeRange(int fd, int first, int last, uint8_t& held, uint8_t enough) {
  if (first > last) return {};
  struct flock probe = Range(F_WRLCK, MarkerByte(first), last - first + 1);
  if (int error = LockCall(fd, F_OFD_GETLK, probe)) return ProbeError(error);
  if (probe.l_type == F_UNLCK) return {};
  // The lock met, as marker indices; a length of 0 reaches the end of any file.
  const off_t lockFirst = probe.l_start - MarkerByte(0);
  const off_t lockLast = probe.l_len == 0 ? last : lockFirst + probe.l_len - 1;
  const int coveredFirst = static_cast<int>(std::max<off_t>(first, lockFirst));
  const int coveredLast = static_cast<int>(std::min<off_t>(last, lockLast));
  if (coveredFirst > coveredLast) {
    // Not a lock within the range after all: ask marker by marker.
    for (int i = first; i <= last; ++i) {
      struct flock one = Range(F_WRLCK, MarkerByte(i), 1);
      if (int error = LockCall(fd, F_OFD_GETLK, one)) return ProbeError(error);
      if (one.l_type != F_UNLCK) held |= static_cast<uint8_t>(1 << i);
    }
    return {};
  }
  for (int i = coveredFirst; i <= coveredLast; ++i) held |= static_cast<uint8_t>(1 << i);
  if (held & enough) return {};
  ShareResult before = ProbeRange(fd, first, coveredFirst - 1, held, enough);
  if (before.outcome != ShareOutcome::kGranted) return before;
  if (held & enough) return {};
  return ProbeRange(fd, coveredLast + 1, last, held, enough);
}

// Which markers, from the lowest to the highest of `which`, other
// descriptions hold (some outside `which` may be found too); once one of
// `enough` is found the rest are not asked for.
ShareResult ProbeMarkers(int fd, uint8_t which, uint8_t& held, uint8_t enough = 0) {
  int first = 0;
  while (first < kMarkerCount && !(which & (1 << first))) ++first;
  int last = kMarkerCount - 1;
  while (last >= first && !(which & (1 << last))) --last;
  return ProbeRange(fd, first, last, held, enough);
}

// The bytes of another description's lock met by a test over `first` to
// `last`, cut to that range; false when none is met.
struct LockMet {
  off_t first = 0;
  off_t last = 0;
};
ShareResult MeetLock(int fd, off_t first, off_t last, bool& met, LockMet& lock) {
  met = false;
  struct flock probe = Range(F_WRLCK, first, last - first + 1);
  if (int error = LockCall(fd, F_OFD_GETLK, probe)) return ProbeError(error);
  if (probe.l_type == F_UNLCK) return {};
  // A length of 0 reaches the end of any file.
  const off_t end = probe.l_len == 0 ? last : probe.l_start + probe.l_len - 1;
  lock.first = std::max(first, probe.l_start);
  lock.last = std::min(last, end);
  // A lock outside the range after all counts as one at its first byte.
  if (lock.first > lock.last) lock.first = lock.last = first;
  met = true;
  return {};
}

// The first of the turns `range` other descriptions hold, -1 for none.
// Each test meets some lock in what is left, and the part below it is
// asked again; the host usually answers with the oldest lock, which is the
// first turn, so that two calls find it.
ShareResult FirstTurnIn(int fd, TurnRange range, int64_t& firstTurn) {
  firstTurn = -1;
  off_t last = TurnByte(range.last);
  for (const off_t first = TurnByte(range.first); first <= last;) {
    bool met = false;
    LockMet lock;
    const ShareResult result = MeetLock(fd, first, last, met, lock);
    if (result.outcome != ShareOutcome::kGranted || !met) return result;
    firstTurn = lock.first - TurnByte(0);
    last = lock.first - 1;
  }
  return {};
}

}  // namespace

uint8_t MarkersForMode(uint8_t mode) {
  const uint8_t access = ModeAccess(mode);
  uint8_t markers = 0;
  if (access == kAccessRead || access == kAccessReadWrite) markers |= kMarkRead;
  if (access == kAccessWrite || access == kAccessReadWrite) markers |= kMarkWrite;
  switch (ModeSharing(mode)) {
    case kSharingCompatibility:  // as a file server counts it
      markers |= kMarkDenyWrite;
      if (markers & kMarkWrite) markers |= kMarkDenyRead;
      break;
    case kSharingDenyAll: markers |= kMarkDenyRead | kMarkDenyWrite; break;
    case kSharingDenyWrite: markers |= kMarkDenyWrite; break;
    case kSharingDenyRead: markers |= kMarkDenyRead; break;
    default: break;  // deny-none
  }
  return markers;
}

bool ShareConflict(uint8_t held, uint8_t wanted) {
  return ((wanted & kMarkRead) && (held & kMarkDenyRead)) ||
         ((wanted & kMarkWrite) && (held & kMarkDenyWrite)) ||
         ((wanted & kMarkDenyRead) && (held & kMarkRead)) ||
         ((wanted & kMarkDenyWrite) && (held & kMarkWrite));
}

ShareResult TakeGuard(int fd) {
  for (int pauses = 0;; ++pauses) {
    struct flock lock = Range(F_WRLCK, kGuardByte, 1);
    int error = LockCall(fd, F_OFD_SETLK, lock);
    if (error != EAGAIN && error != EACCES) return FromError(error);
    // Another process's guard is held for a few calls only: worth a short
    // wait. Any other lock here is a foreign program's, which may stay.
    struct flock holder = Range(F_WRLCK, kGuardByte, 1);
    if (int probe = LockCall(fd, F_OFD_GETLK, holder)) return FromError(probe);
    if (holder.l_type == F_UNLCK) continue;
    if (holder.l_start != kGuardByte || holder.l_len != 1) return {ShareOutcome::kRefused, EAGAIN};
    if (pauses == kGuardPauses || (SignalPending() && !StopSignalsHeld())) {
      return {ShareOutcome::kRefused, EAGAIN};
    }
    struct timespec pause = {0, kGuardPauseNs};
    nanosleep(&pause, nullptr);  // a signal ends it early, and the wait with it
    // A wait of the program: under the test platform its clock moves too.
    if (internal::TestMode()) internal::AdvanceTestClock(kGuardPauseNs / 1'000'000);
  }
}

void DropGuard(int fd) {
  struct flock lock = Range(F_UNLCK, kGuardByte, 1);
  LockCall(fd, F_OFD_SETLK, lock);
}

ShareResult HeldMarkers(int fd, uint8_t which, uint8_t& held) {
  held = 0;
  uint8_t found = 0;
  const ShareResult result = ProbeMarkers(fd, which, found);
  if (result.outcome != ShareOutcome::kGranted) return result;
  held = found & which;
  return {};
}

ShareResult PlaceMarkers(int fd, uint8_t markers) {
  for (MarkerRun run = NextRun(markers, 0); run.count > 0;
       run = NextRun(markers, run.first + run.count)) {
    struct flock lock = Range(F_RDLCK, MarkerByte(run.first), run.count);
    if (int error = LockCall(fd, F_OFD_SETLK, lock)) return FromError(error);
  }
  return {};
}

void RemoveMarkers(int fd, uint8_t markers) {
  for (MarkerRun run = NextRun(markers, 0); run.count > 0;
       run = NextRun(markers, run.first + run.count)) {
    struct flock lock = Range(F_UNLCK, MarkerByte(run.first), run.count);
    LockCall(fd, F_OFD_SETLK, lock);
  }
}

// Whether other descriptions hold markers that refuse `wanted` or one of
// the turns `giveWayTo`. Where the turns begin at the first, they follow
// the markers, and one test over both answers when nothing is held.
ShareResult MeetsHoldsOrTurns(int fd, uint8_t wanted, TurnRange giveWayTo, bool& refused) {
  refused = false;
  const bool turns = giveWayTo.first <= giveWayTo.last;
  if (turns && giveWayTo.first == 0) {
    bool met = false;
    LockMet lock;
    ShareResult result = MeetLock(fd, MarkerByte(0), TurnByte(giveWayTo.last), met, lock);
    if (result.outcome != ShareOutcome::kGranted || !met) return result;
    if (lock.last >= TurnByte(0)) {
      refused = true;  // a turn before this opener's own
      return {};
    }
  }
  uint8_t held = 0;
  ShareResult result = ProbeMarkers(fd, kEveryMarker, held);
  if (result.outcome != ShareOutcome::kGranted) return result;
  refused = ShareConflict(held, wanted);
  if (refused || !turns) return {};
  bool met = false;
  LockMet lock;
  result = MeetLock(fd, TurnByte(giveWayTo.first), TurnByte(giveWayTo.last), met, lock);
  refused = met;
  return result;
}

ShareResult ClaimShare(int fd, bool writable, uint8_t wanted, std::string_view name,
                       TurnRange giveWayTo) {
  if (writable) {
    ShareResult guard = TakeGuard(fd);
    if (guard.outcome != ShareOutcome::kGranted) return guard;
    FileStepDone(FileStep::kGuardTaken, name);
  }
  // Claim first, then look: see ClaimShare in the header.
  ShareResult result = PlaceMarkers(fd, wanted);
  if (result.outcome == ShareOutcome::kGranted) {
    bool refused = false;
    result = MeetsHoldsOrTurns(fd, wanted, giveWayTo, refused);
    if (result.outcome == ShareOutcome::kGranted && refused) result = {ShareOutcome::kRefused, 0};
  }
  if (result.outcome != ShareOutcome::kGranted) RemoveMarkers(fd, wanted);
  if (writable) DropGuard(fd);
  return result;
}

ShareResult PlaceTurn(int fd, int64_t turn) {
  struct flock lock = Range(F_RDLCK, TurnByte(turn), 1);
  return FromError(LockCall(fd, F_OFD_SETLK, lock));
}

// The highest turn is looked for from the lowest one met: ever longer steps
// up while a turn is met at or above the step, then halving the span left.
ShareResult HighestTurn(int fd, int64_t& highest) {
  highest = -1;
  bool met = false;
  LockMet lock;
  ShareResult result = MeetLock(fd, TurnByte(0), kLastTurnByte, met, lock);
  if (result.outcome != ShareOutcome::kGranted || !met) return result;
  off_t low = lock.last;  // held
  off_t high = kLastTurnByte;  // nothing held above it
  for (off_t step = 1; low < high; step *= 2) {
    if (step > high - low) break;
    result = MeetLock(fd, low + step, high, met, lock);
    if (result.outcome != ShareOutcome::kGranted) return result;
    if (!met) {
      high = low + step - 1;
      break;
    }
    low = lock.last;
  }
  while (low < high) {
    const off_t middle = low + (high - low + 1) / 2;
    result = MeetLock(fd, middle, high, met, lock);
    if (result.outcome != ShareOutcome::kGranted) return result;
    if (met) {
      low = lock.last;
    } else {
      high = middle - 1;
    }
  }
  highest = low - TurnByte(0);
  return {};
}

ShareResult LookAtHolds(int fd, uint8_t wanted, TurnRange ahead, Holds& holds) {
  holds = Holds{};
  const bool turns = ahead.first <= ahead.last;
  const off_t last =
      turns && ahead.first == 0 ? TurnByte(ahead.last) : MarkerByte(kMarkerCount - 1);
  bool met = false;
  LockMet lock;
  ShareResult result = MeetLock(fd, kGuardByte, last, met, lock);
  if (result.outcome != ShareOutcome::kGranted || !met) return result;
  result = MeetLock(fd, kGuardByte, kGuardByte, met, lock);
  if (result.outcome != ShareOutcome::kGranted) return result;
  holds.refuse = met;
  if (!holds.refuse) {
    uint8_t held = 0;
    result = ProbeMarkers(fd, kEveryMarker, held);
    if (result.outcome != ShareOutcome::kGranted) return result;
    holds.refuse = ShareConflict(held, wanted);
  }
  if (!turns) return {};
  return FirstTurnIn(fd, ahead, holds.firstTurn);
}

ShareResult LockBytes(int fd, bool writable, uint32_t offset, uint32_t length) {
  struct flock lock = Range(writable ? F_WRLCK : F_RDLCK, offset, length);
  return FromError(LockCall(fd, F_OFD_SETLK, lock));
}

ShareResult UnlockBytes(int fd, uint32_t offset, uint32_t length) {
  struct flock lock = Range(F_UNLCK, offset, length);
  return FromError(LockCall(fd, F_OFD_SETLK, lock));
}

}  // namespace platform::internal
