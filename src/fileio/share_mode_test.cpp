#include "fileio/share_mode.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/testing.h"

namespace {

namespace pt = platform::testing;

TEST(SetShareMode, FollowsTheDosVersionAskedOnEveryCall) {
  struct Row {
    uint8_t selector;
    uint8_t dos3;
    uint8_t dos2;
  };
  const Row rows[] = {{0, 32, 0}, {1, 17, 1}, {2, 2, 2}, {3, 64, 0}, {4, 65, 1}};
  for (const Row& row : rows) {
    pt::UnsetEnv("VORTAN_TEST_DOS_VERSION");
    SetShareMode(row.selector);
    EXPECT_EQ(OpenMode, row.dos3) << "selector " << int(row.selector) << " on DOS 3.30";
    pt::SetEnv("VORTAN_TEST_DOS_VERSION", "2.11");
    SetShareMode(row.selector);
    EXPECT_EQ(OpenMode, row.dos2) << "selector " << int(row.selector) << " on DOS 2.11";
  }
}

TEST(SetShareMode, SelectorOutsideTheTableLeavesOpenModeAlone) {
  SetShareMode(ShareReadDenyNone);
  for (const uint8_t selector : {5, 7, 255}) {
    SetShareMode(selector);
    EXPECT_EQ(OpenMode, 64);
  }
  SetShareMode(ShareReadWrite);
}

TEST(IsFileBusy, OnlyAccessDeniedAndTheCriticalErrorsAreBusy) {
  for (uint32_t code = 0; code <= 0xFFFF; ++code) {
    const bool busy = code == 5 || code == 162 || code == 163;
    ASSERT_EQ(IsFileBusy(static_cast<uint16_t>(code)), busy) << code;
  }
}

TEST(SecondsOfDay, CountsHundredths) {
  pt::SetTime(1, 2, 3, 45);
  EXPECT_DOUBLE_EQ(SecondsOfDay(), 3723.45);
  pt::SetTime(23, 59, 59, 99);
  EXPECT_DOUBLE_EQ(SecondsOfDay(), 86399.99);
}

TEST(ElapsedAtLeast, WholeSecondsAcrossMidnight) {
  struct Row {
    double stamp;
    uint8_t hour, minute, second, hundredths;
    int16_t limit;
    bool expected;
  };
  const Row rows[] = {
      {43200.0, 12, 0, 9, 99, 10, false},    // 9.99 s truncates to 9
      {43200.0, 12, 0, 10, 0, 10, true},
      {43200.5, 12, 0, 10, 49, 10, false},   // 9.99 s
      {86398.0, 0, 0, 7, 99, 10, false},     // across midnight: 9.99 s
      {86398.0, 0, 0, 8, 0, 10, true},       // across midnight: 10 s
      {43200.0, 12, 0, 0, 0, 0, true},
      {43200.0, 12, 0, 0, 0, -1, true},
      {43200.0, 12, 0, 5, 0, 5, true},
  };
  for (const Row& row : rows) {
    pt::SetTime(row.hour, row.minute, row.second, row.hundredths);
    EXPECT_EQ(ElapsedAtLeast(row.stamp, row.limit), row.expected)
        << row.stamp << " to " << int(row.hour) << ":" << int(row.minute) << ":"
        << int(row.second) << "." << int(row.hundredths) << " limit " << row.limit;
  }
}

TEST(ToAsciiz, AppendsTheNul) {
  const std::string z = ToAsciiz("AB");
  ASSERT_EQ(z.size(), 3u);
  EXPECT_EQ(z[2], '\0');
  EXPECT_STREQ(z.c_str(), "AB");
  EXPECT_FALSE(NameFitsAsciiz(std::string("A\0B", 3)));
  EXPECT_TRUE(NameFitsAsciiz("A.B"));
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
    return uint16_t{163};
  });
  EXPECT_EQ(rc, 163);
  const platform::DosTime now = platform::GetTime();
  EXPECT_EQ(now.hour * 3600 + now.minute * 60 + now.second, 8);  // 00:00:08
  ASSERT_EQ(attempts.size(), 20u);                                // every 500 ms
  for (std::size_t i = 0; i < attempts.size(); ++i) {
    EXPECT_EQ(attempts[i].atMs, attempts[0].atMs + 500 * i);
    EXPECT_EQ(attempts[i].openMode, 32);
  }
  EXPECT_EQ(OpenMode, 2);
}

TEST(OpenRetrying, AResultThatIsNotBusyEndsTheLoopAtOnce) {
  for (const uint16_t result : {0, 2, 3, 4, 50}) {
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
    return ++tries < 100 ? uint16_t{5} : uint16_t{0};  // busy for 49.5 s
  });
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(tries, 100);
  EXPECT_EQ(OpenMode, 2);
}

TEST(OpenRetrying, TheCallerChoosesWhatCountsAsBusy) {
  int tries = 0;
  const uint16_t rc = OpenRetrying(
      ShareReadWrite, RetryBounded, [&] { return ++tries < 3 ? uint16_t{32} : uint16_t{0}; },
      [](uint16_t result) { return result == 32; });
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(tries, 3);
}

}  // namespace
