// The retrying open: a busy file is tried again after pauses growing to
// 500 ms.
#include "fileio/open_retrying.h"

#include "fileio/dos_handles.h"
#include "fileio/seconds_of_day.h"
#include "platform/clock.h"
#include "platform/dos_codes.h"

bool IsFileBusy(uint16_t result) {
  return result == platform::kAccessDenied || result == platform::kCriticalGeneralFailure ||
         result == platform::kCriticalSharingViolation;
}

namespace {

// The pauses before kRetryPauseMs; they add up to kRetryPauseMs.
constexpr uint32_t kShortPausesMs[] = {5, 10, 20, 40, 80, 160, 185};

constexpr uint32_t SumOfShortPauses() {
  uint32_t sum = 0;
  for (const uint32_t pause : kShortPausesMs) sum += pause;
  return sum;
}
static_assert(SumOfShortPauses() == kRetryPauseMs);

// The retry state, shared by every user of the retrying open.
double RetryStart = 0;
uint16_t RetryResult = 0;

}  // namespace

uint32_t RetryPauseMs(uint32_t busyTries) {
  const uint32_t shortPauses = sizeof kShortPausesMs / sizeof kShortPausesMs[0];
  if (busyTries == 0 || busyTries > shortPauses) return kRetryPauseMs;
  return kShortPausesMs[busyTries - 1];
}

uint16_t OpenRetrying(uint8_t selector, RetryLimit limit, const OpenStep& open,
                      BusyTest isBusy) {
  SetShareMode(selector);
  RetryStart = SecondsOfDay();
  for (uint32_t busyTries = 1;; ++busyTries) {
    RetryResult = open();
    if (!isBusy(RetryResult)) break;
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
