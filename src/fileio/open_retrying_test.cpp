#include "fileio/open_retrying.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "fileio/share_mode.h"
#include "platform/clock.h"
#include "platform/dos_codes.h"
#include "platform/testing.h"
#include "platform/wait.h"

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

// The times of the tries against a file that stays busy: a try every
// 50 us up to 100 ms (on the millisecond test clock, twenty to a
// millisecond), then 125, 175 and 275 ms, then a try every 500 ms.
std::vector<uint64_t> ExpectedTryTimesMs(uint64_t untilMs) {
  std::vector<uint64_t> times;
  for (uint64_t atUs = 0; atUs <= 100'000; atUs += 50) times.push_back(atUs / 1000);
  for (uint64_t at : {125, 175, 275}) times.push_back(at);
  for (uint64_t at = 500; at < untilMs; at += 500) times.push_back(at);
  return times;
}

TEST(OpenRetrying, PausesGrowFrom50UsToTheCapAndStayThere) {
  struct PauseCase {
    uint64_t busyForMs;
    uint32_t longPauses;
    uint32_t pauseUs;
  };
  const PauseCase cases[] = {
      {0, 0, 50},          {50, 0, 50},         {99, 0, 50},         {100, 0, 25'000},
      {100, 1, 50'000},    {175, 2, 100'000},   {275, 3, 225'000},   {500, 4, 500'000},
      {1000, 5, 500'000},  {9500, 22, 500'000}, {100, 1000000, 500'000},
      {UINT64_MAX, 0xFFFFFFFFu, 500'000},
  };
  for (const PauseCase& c : cases) {
    EXPECT_EQ(RetryPauseUs(c.busyForMs, c.longPauses), c.pauseUs) << c.busyForMs << " " << c.longPauses;
  }
  uint64_t atUs = 0;
  for (uint32_t longPauses = 0;;) {
    const uint32_t pause = RetryPauseUs(atUs / 1000, longPauses);
    if (pause == kRetryPauseMs * 1000) break;
    if (pause > 50) ++longPauses;
    atUs += pause;
  }
  EXPECT_EQ(atUs, kRetryPauseMs * 1000u);  // the later tries keep to the 500 ms steps
}

TEST(OpenRetrying, BoundedGivesUpTenSecondsLaterAcrossMidnight) {
  pt::SetTime(23, 59, 58);
  std::vector<Attempt> attempts;
  const uint64_t start = platform::MonotonicMs();
  const uint16_t rc = OpenRetrying(ShareReadDenyWrite, RetryBounded, [&] {
    attempts.push_back({platform::MonotonicMs(), OpenMode});
    return platform::kCriticalSharingViolation;
  });
  EXPECT_EQ(rc, platform::kCriticalSharingViolation);
  const platform::DosTime now = platform::GetTime();
  EXPECT_EQ(now.hour * 3600 + now.minute * 60 + now.second, 8);  // 00:00:08
  EXPECT_EQ(now.hundredths, 0);
  EXPECT_EQ(platform::MonotonicMs() - start, 10000u);
  const std::vector<uint64_t> expected = ExpectedTryTimesMs(10000);
  ASSERT_EQ(attempts.size(), expected.size());
  for (std::size_t i = 0; i < attempts.size(); ++i) {
    EXPECT_EQ(attempts[i].atMs - start, expected[i]) << i;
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
    ASSERT_EQ(attempts.size(), 2023u);
    EXPECT_EQ(attempts.back().atMs - attempts.front().atMs, 9500u);
  }
}

// The other node lets go of the file at a moment of the test clock; the
// pauses run in the idle wait, which reaches that moment and serves the
// line (the service hook) in every pause.
struct LetGoCase {
  uint64_t letGoAtMs;
  uint16_t result;
  uint64_t endsAtMs;
  std::size_t tries;
};

bool FileHeld = true;
int ServiceRuns = 0;
void LetGo(void*) { FileHeld = false; }
void CountService() { ++ServiceRuns; }

TEST(OpenRetrying, OpensAtTheFirstTryAfterTheOtherNodeLetsGo) {
  const LetGoCase cases[] = {
      {1, 0, 1, 21},  // twenty pauses of 50 us to a millisecond of the test clock
      {3, 0, 3, 61},
      {100, 0, 100, 2001},
      {101, 0, 125, 2002},
      {300, 0, 500, 2005},
      {3000, 0, 3000, 2010},
      {9501, platform::kAccessDenied, 10000, 2023},  // the bound comes first
  };
  for (const LetGoCase& c : cases) {
    pt::Reset();
    FileHeld = true;
    ServiceRuns = 0;
    platform::SetServiceHook(CountService);
    const uint64_t start = platform::MonotonicMs();
    pt::AtMs(start + c.letGoAtMs, LetGo, nullptr);
    std::size_t tries = 0;
    const uint16_t rc = OpenRetrying(ShareReadWrite, RetryBounded, [&] {
      ++tries;
      return FileHeld ? platform::kAccessDenied : uint16_t{0};
    });
    platform::SetServiceHook(nullptr);
    EXPECT_EQ(rc, c.result) << c.letGoAtMs;
    EXPECT_EQ(platform::MonotonicMs() - start, c.endsAtMs) << c.letGoAtMs;
    EXPECT_EQ(tries, c.tries) << c.letGoAtMs;
    EXPECT_GE(ServiceRuns, static_cast<int>(tries) - (c.result == 0 ? 1 : 0)) << c.letGoAtMs;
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
  const uint64_t start = platform::MonotonicMs();
  const uint16_t rc = OpenRetrying(ShareReadDenyWrite, RetryForever, [&] {
    return ++tries < 2100 ? platform::kAccessDenied : uint16_t{0};
  });
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(tries, 2100);
  EXPECT_EQ(platform::MonotonicMs() - start, 500u + 95 * 500);  // busy for 48 s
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
