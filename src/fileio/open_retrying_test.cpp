#include "fileio/open_retrying.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "fileio/share_mode.h"
#include "platform/clock.h"
#include "platform/dos_codes.h"
#include "platform/testing.h"

namespace {

namespace pt = platform::testing;

TEST(IsFileBusy, OnlyAccessDeniedAndTheCriticalErrorsAreBusy) {
  for (uint32_t code = 0; code <= 0xFFFF; ++code) {
    // kAccessDenied, kCriticalGeneralFailure, kCriticalSharingViolation
    const bool busy = code == 5 || code == 162 || code == 163;
    ASSERT_EQ(IsFileBusy(static_cast<uint16_t>(code)), busy) << code;
  }
}

// The open steps below stand in for a file another node holds.
struct Attempt {
  uint64_t atMs;
  uint8_t openMode;
};

TEST(OpenRetrying, BoundedGivesUpTenSecondsLaterAcrossMidnight) {
  pt::SetTime(23, 59, 58);
  std::vector<Attempt> attempts;
  const uint16_t rc = OpenRetrying(ShareReadDenyWrite, RetryBounded, [&] {
    attempts.push_back({platform::MonotonicMs(), OpenMode});
    return platform::kCriticalSharingViolation;
  });
  EXPECT_EQ(rc, platform::kCriticalSharingViolation);
  const platform::DosTime now = platform::GetTime();
  EXPECT_EQ(now.hour * 3600 + now.minute * 60 + now.second, 8);  // 00:00:08
  ASSERT_EQ(attempts.size(), 20u);                                // every 500 ms
  for (std::size_t i = 0; i < attempts.size(); ++i) {
    EXPECT_EQ(attempts[i].atMs, attempts[0].atMs + 500 * i);
    EXPECT_EQ(attempts[i].openMode, 32);
  }
  EXPECT_EQ(OpenMode, 2);
}

// The ten seconds are time passing: the time of day set back or ahead
// between two tries (a daylight-saving change, a clock step) neither ends
// the retries early nor stretches them.
TEST(OpenRetrying, BoundedGivesUpTenSecondsLaterWhateverTheTimeOfDayDoes) {
  struct Row {
    const char* what;
    uint8_t hour, minute, second;  // the time of day after the first try
  };
  const Row rows[] = {
      {"set back an hour", 2, 0, 0},
      {"set back two seconds", 2, 59, 58},
      {"set ahead an hour", 4, 0, 0},
      {"set ahead a minute", 3, 1, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    pt::SetTime(3, 0, 0);
    std::vector<Attempt> attempts;
    const uint16_t rc = OpenRetrying(ShareReadDenyWrite, RetryBounded, [&] {
      attempts.push_back({platform::MonotonicMs(), OpenMode});
      if (attempts.size() == 1) pt::SetTime(row.hour, row.minute, row.second);
      return platform::kCriticalSharingViolation;
    });
    EXPECT_EQ(rc, platform::kCriticalSharingViolation);
    ASSERT_EQ(attempts.size(), 20u);
    EXPECT_EQ(attempts.back().atMs - attempts.front().atMs, 9500u);
  }
}

TEST(OpenRetrying, AResultThatIsNotBusyEndsTheLoopAtOnce) {
  const uint16_t results[] = {0, platform::kFileNotFound, platform::kPathNotFound,
                              platform::kTooManyOpenFiles, platform::kNetworkRequestUnsupported};
  for (const uint16_t result : results) {
    int tries = 0;
    const uint64_t before = platform::MonotonicMs();
    EXPECT_EQ(OpenRetrying(ShareReadWrite, RetryBounded, [&] { ++tries; return result; }),
              result);
    EXPECT_EQ(tries, 1) << result;
    EXPECT_EQ(platform::MonotonicMs(), before) << "no pause for " << result;
  }
}

TEST(OpenRetrying, UnboundedKeepsTryingWhileBusy) {
  int tries = 0;
  const uint16_t rc = OpenRetrying(ShareReadDenyWrite, RetryForever, [&] {
    return ++tries < 100 ? platform::kAccessDenied : uint16_t{0};  // busy for 49.5 s
  });
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(tries, 100);
  EXPECT_EQ(OpenMode, 2);
}

TEST(OpenRetrying, TheCallerChoosesWhatCountsAsBusy) {
  int tries = 0;
  const uint16_t rc = OpenRetrying(
      ShareReadWrite, RetryBounded,
      [&] { return ++tries < 3 ? platform::kSharingViolation : uint16_t{0}; },
      [](uint16_t result) { return result == platform::kSharingViolation; });
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(tries, 3);
}

}  // namespace
