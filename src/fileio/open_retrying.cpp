// The retrying open: a busy file is tried again after pauses growing to
// 500 ms.
#include "fileio/open_retrying.h"

#include "fileio/dos_handles.h"
#include "fileio/retry_clock.h"
#include "platform/clock.h"
#include "platform/dos_codes.h"

bool IsFileBusy(uint16_t result) {
  return result == platform::kAccessDenied || result == platform::kCriticalGeneralFailure ||
         result == platform::kCriticalSharingViolation;
}

namespace {

// The first hundred pauses are 1 ms: another node holds the file for a
// scan and a write, well under a millisecond, and every door that waits
// tries at the same rate, so none waits its turn behind doors that came
// later. A file still busy after 100 ms is held for longer (a listing);
// the pauses grow to kRetryPauseMs, adding up to it.
constexpr uint32_t kQuickPauseMs = 1;
constexpr uint32_t kQuickPauses = 100;
constexpr uint32_t kGrowingPausesMs[] = {25, 50, 100, 225};
constexpr uint32_t kGrowingPauses = sizeof kGrowingPausesMs / sizeof kGrowingPausesMs[0];

constexpr uint32_t SumOfShortPauses() {
  uint32_t sum = kQuickPauseMs * kQuickPauses;
  for (const uint32_t pause : kGrowingPausesMs) sum += pause;
  return sum;
}
static_assert(SumOfShortPauses() == kRetryPauseMs);

// The retry state, shared by every user of the retrying open.
uint64_t RetryStart = 0;
uint16_t RetryResult = 0;
RetryCutShort CutShort = nullptr;

}  // namespace

void SetRetryCutShort(RetryCutShort test) { CutShort = test; }

uint32_t RetryPauseMs(uint32_t busyTries) {
  if (busyTries == 0 || busyTries > kQuickPauses + kGrowingPauses) return kRetryPauseMs;
  if (busyTries <= kQuickPauses) return kQuickPauseMs;
  return kGrowingPausesMs[busyTries - kQuickPauses - 1];
}

uint16_t OpenRetrying(uint8_t selector, RetryLimit limit, const OpenStep& open,
                      BusyTest isBusy) {
  SetShareMode(selector);
  RetryStart = RetryStamp();
  for (uint32_t busyTries = 1;; ++busyTries) {
    LastOpenRefusedForGood = false;
    RetryResult = open();
    if (!isBusy(RetryResult) || LastOpenRefusedForGood) break;
    if (CutShort != nullptr && CutShort()) break;
    platform::DelayMs(RetryPauseMs(busyTries));
    if (limit == RetryBounded && ElapsedAtLeast(RetryStart, kRetrySeconds)) break;
  }
  SetShareMode(ShareReadWrite);
  return RetryResult;
}

uint16_t OpenHandleRetrying(std::string_view name, uint8_t selector, RetryLimit limit,
                            int16_t& handle) {
  handle = -1;
  if (!NameFitsAsciiz(name)) return platform::kPathNotFound;
  const std::string asciiz = ToAsciiz(name);
  return OpenRetrying(selector, limit, [&] {
    handle = HandleOpen(asciiz.c_str(), OpenMode);
    return handle == -1 ? LastDosError : uint16_t{0};
  });
}
