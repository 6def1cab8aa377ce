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

// The turn of a writer that waits (platform::SetTurnWait): a reader gives
// way to one for its first 50 ms of waiting, then meets only the holds, as
// before. A writer is so served before readers that come after it, while a
// writer that is not served (one that waits for a listing held at
// "More?", or is stopped while it waits) delays a reader by no more than
// 50 ms, within the reader's quick tries.
constexpr uint64_t kJustBegunMs = 50;
static_assert(kJustBegunMs < kQuickPhaseMs);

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
  uint32_t longPauses = 0;
  uint64_t busyForMs = 0;
  for (;;) {
    platform::SetTurnWait(busyForMs < kJustBegunMs ? platform::TurnWait::kJustBegun
                                                   : platform::TurnWait::kLong);
    LastOpenRefusedForGood = false;
    RetryResult = open();
    if (!isBusy(RetryResult) || LastOpenRefusedForGood) break;
    if (CutShort != nullptr && CutShort()) break;
    const uint32_t pause = RetryPauseUs(platform::MonotonicMs() - firstTryMs, longPauses);
    if (pause > kQuickPauseUs) ++longPauses;
    platform::DelayUs(pause);
    if (limit == RetryBounded && ElapsedAtLeast(RetryStart, kRetrySeconds)) break;
    busyForMs = platform::MonotonicMs() - firstTryMs;
  }
  platform::SetTurnWait(platform::TurnWait::kNone);  // a turn marked by this wait goes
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
