// The retrying open: a busy file is tried again after pauses growing from
// 50 us to 500 ms.
#include "fileio/open_retrying.h"

#include "fileio/dos_handles.h"
#include "fileio/retry_clock.h"
#include "platform/clock.h"
#include "platform/dos_codes.h"
#include "platform/files.h"

bool IsFileBusy(uint16_t result) {
  return result == platform::kAccessDenied || result == platform::kCriticalGeneralFailure ||
         result == platform::kCriticalSharingViolation;
}

bool HeldByAnotherNode(uint16_t result) {
  return IsFileBusy(result) && platform::ExtendedError() == platform::kSharingViolation;
}

namespace {

// For the first 100 ms the pauses are 50 us: another node holds the file
// for a scan and a write, a fraction of a millisecond, and every door that
// waits tries at the same rate, so none waits its turn behind doors that
// came later. A file still busy after 100 ms is held for longer (a
// listing); the pauses grow to kRetryPauseMs, reaching it.
constexpr uint32_t kQuickPauseUs = 50;
constexpr uint64_t kQuickPhaseMs = 100;
constexpr uint32_t kGrowingPausesUs[] = {25'000, 50'000, 100'000, 225'000};
constexpr uint32_t kGrowingPauses = sizeof kGrowingPausesUs / sizeof kGrowingPausesUs[0];
constexpr uint32_t kRetryPauseUs = kRetryPauseMs * 1000;

constexpr uint64_t EndOfShortPausesUs() {
  uint64_t end = kQuickPhaseMs * 1000;
  for (const uint32_t pause : kGrowingPausesUs) end += pause;
  return end;
}
static_assert(EndOfShortPausesUs() == kRetryPauseUs);

// The turns of writers that wait (platform::SetTurnWait): a reader gives
// way to them for its first 50 ms of waiting, then meets only the holds, as
// before. A writer is so served before readers that come after it, while a
// writer that is not served (one that waits for a listing held at
// "More?", or is stopped while it waits) delays a reader by no more than
// 50 ms, within the reader's quick tries.
constexpr uint64_t kJustBegunMs = 50;
static_assert(kJustBegunMs < kQuickPhaseMs);

// A writer that waits keeps a turn among the writers that wait for the
// file (platform::SetTurnWait) and is served in turn: while a writer before
// its own waits, this one does not open, it only looks, so that it never
// races the writers before it for the guard. The quick pauses count from
// the last time the writers before it moved on, so a writer behind a queue
// that moves keeps trying quickly however long it has waited, and one
// behind a hold that stays (a listing at "More?") thins out its tries as
// before. A writer before it that does not take the file for 50 ms while
// it could (stopped, or in a long pause of its own) is passed over.
constexpr uint64_t kPassOverMs = 50;

// What a writer's wait has seen of the turns before its own.
struct TurnWatch {
  int64_t first = -1;        // the first turn before its own, -1 for none
  uint64_t opensFromMs = 0;  // since when the file could have been opened
  bool opens = false;        // it could, at every look since opensFromMs
};

// Looks at the turn after a busy try at `nowMs`: restarts the quick pauses
// when the writers before this one have moved on, passes over one that
// leaves the file unopened too long. True when the next try is an open,
// false when a writer before this one is still to be served.
bool WatchTurn(TurnWatch& watch, uint64_t nowMs, uint64_t& quickFromMs, uint32_t& longPauses) {
  const platform::TurnLook look = platform::LookAtTurn();
  if (!look.kept) return true;
  if (look.first != watch.first) {
    watch = TurnWatch{look.first};
    quickFromMs = nowMs;
    longPauses = 0;
  }
  if (look.first < 0) return true;
  if (!look.opens) {
    watch.opens = false;
    return false;
  }
  if (!watch.opens) {
    watch.opens = true;
    watch.opensFromMs = nowMs;
  } else if (nowMs - watch.opensFromMs >= kPassOverMs) {
    platform::PassOverTurns(look.first);
    return true;
  }
  return false;
}

// The retry state, shared by every user of the retrying open.
uint64_t RetryStart = 0;
uint16_t RetryResult = 0;
RetryCutShort CutShort = nullptr;

}  // namespace

void SetRetryCutShort(RetryCutShort test) { CutShort = test; }

uint32_t RetryPauseUs(uint64_t busyForMs, uint32_t longPauses) {
  if (busyForMs < kQuickPhaseMs) return kQuickPauseUs;
  return longPauses < kGrowingPauses ? kGrowingPausesUs[longPauses] : kRetryPauseUs;
}

uint16_t OpenRetrying(uint8_t selector, RetryLimit limit, const OpenStep& open,
                      BusyTest isBusy) {
  SetShareMode(selector);
  RetryStart = RetryStamp();
  const uint64_t firstTryMs = platform::MonotonicMs();
  uint64_t quickFromMs = firstTryMs;
  uint32_t longPauses = 0;
  uint64_t busyForMs = 0;
  TurnWatch watch;
  bool tryOpen = true;
  for (;;) {
    platform::SetTurnWait(busyForMs < kJustBegunMs ? platform::TurnWait::kJustBegun
                                                   : platform::TurnWait::kLong);
    if (tryOpen) {
      LastOpenRefusedForGood = false;
      RetryResult = open();
      if (!isBusy(RetryResult) || LastOpenRefusedForGood) break;
    }
    if (CutShort != nullptr && CutShort()) break;
    const uint64_t nowMs = platform::MonotonicMs();
    tryOpen = WatchTurn(watch, nowMs, quickFromMs, longPauses);
    const uint32_t pause = RetryPauseUs(nowMs - quickFromMs, longPauses);
    if (pause > kQuickPauseUs) ++longPauses;
    platform::DelayUs(pause);
    if (limit == RetryBounded && ElapsedAtLeast(RetryStart, kRetrySeconds)) break;
    busyForMs = platform::MonotonicMs() - firstTryMs;
  }
  platform::SetTurnWait(platform::TurnWait::kNone);  // a turn taken by this wait goes
  SetShareMode(ShareReadWrite);
  return RetryResult;
}

uint16_t OpenHandleRetrying(std::string_view name, uint8_t selector, RetryLimit limit,
                            int16_t& handle, BusyTest isBusy) {
  handle = -1;
  if (!NameFitsAsciiz(name)) return platform::kPathNotFound;
  const std::string asciiz = ToAsciiz(name);
  return OpenRetrying(selector, limit, [&] {
    handle = HandleOpen(asciiz.c_str(), OpenMode);
    return handle == -1 ? LastDosError : uint16_t{0};
  }, isBusy);
}
