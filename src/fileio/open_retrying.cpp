// The retrying open: a busy file is tried again every 500 ms.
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

// The retry state, shared by every user of the retrying open.
uint64_t RetryStart = 0;
uint16_t RetryResult = 0;
RetryCutShort CutShort = nullptr;

}  // namespace

void SetRetryCutShort(RetryCutShort test) { CutShort = test; }

uint16_t OpenRetrying(uint8_t selector, RetryLimit limit, const OpenStep& open,
                      BusyTest isBusy) {
  SetShareMode(selector);
  RetryStart = RetryStamp();
  for (;;) {
    LastOpenRefusedForGood = false;
    RetryResult = open();
    if (!isBusy(RetryResult) || LastOpenRefusedForGood) break;
    if (CutShort != nullptr && CutShort()) break;
    platform::DelayMs(kRetryPauseMs);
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
