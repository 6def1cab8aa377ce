/*
 * Checks the test clock against exact dates, times and action orders, then the host clock with
 * looser bounds. Stamp turns GetDate and GetTime into one string, which the cases compare beside
 * MonotonicMs to see which operations move both clocks and which move just the wall clock. Actions
 * and service hooks report through file-level variables, so a test sets these before it moves the
 * clock. Several cases count from a monotonic clock that stands at zero on entry.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>
#include <time.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "platform/internal.h"
#include "platform/testing.h"
#include "platform/wait.h"

namespace platform {
namespace {

// Date and time are two separate readings, so the pair belongs together only while the clock
// stands still between them.
std::string Stamp() {
  const DosDate d = GetDate();
  const DosTime t = GetTime();
  char text[64];
  snprintf(text, sizeof text, "%04u-%02u-%02u w%u %02u:%02u:%02u.%02u", d.year, d.month, d.day,
           d.dayOfWeek, t.hour, t.minute, t.second, t.hundredths);
  return text;
}

TEST(TestClock, StartsAtNoonOnMondayFifthOfJanuary2026) {
  EXPECT_EQ(Stamp(), "2026-01-05 w1 12:00:00.00");
  EXPECT_EQ(MonotonicMs(), 0u);
}

TEST(TestClock, AdvanceMovesTimeOfDayAndMonotonicTogether) {
  testing::AdvanceMs(1234);
  // 1234 ms is one second and 234 ms; the hundredths are cut, not rounded, to 23.
  EXPECT_EQ(Stamp(), "2026-01-05 w1 12:00:01.23");
  EXPECT_EQ(MonotonicMs(), 1234u);
}

TEST(TestClock, MidnightRollsTheDateAndDayOfWeek) {
  struct Case {
    uint16_t year;
    uint8_t month, day;
    uint64_t advanceMs;
    const char* expected;
  };
  // Each case starts at 23:59:59.99, so 10 ms lands exactly on midnight. The last one adds two
  // whole days and so passes three midnights, from the 5th to the 8th.
  const Case cases[] = {
      {2026, 1, 5, 10, "2026-01-06 w2 00:00:00.00"},
      {2026, 1, 31, 10, "2026-02-01 w0 00:00:00.00"},
      {2024, 2, 28, 10, "2024-02-29 w4 00:00:00.00"},
      {2026, 12, 31, 10, "2027-01-01 w5 00:00:00.00"},
      {2026, 1, 5, 10 + 2 * 86'400'000ull, "2026-01-08 w4 00:00:00.00"},
  };
  for (const Case& c : cases) {
    testing::SetDate(c.year, c.month, c.day);
    testing::SetTime(23, 59, 59, 99);
    testing::AdvanceMs(c.advanceMs);
    // The braces widen the uint8_t fields to int, which would otherwise print as characters.
    EXPECT_EQ(Stamp(), c.expected) << c.year << "-" << int{c.month} << "-" << int{c.day};
  }
}

TEST(TestClock, SetTimeAndSetDateLeaveTheMonotonicClock) {
  testing::AdvanceMs(500);
  testing::SetTime(8, 30, 15, 42);
  testing::SetDate(1999, 12, 31);
  EXPECT_EQ(Stamp(), "1999-12-31 w5 08:30:15.42");
  EXPECT_EQ(MonotonicMs(), 500u);
}

int ServiceCalls = 0;
void CountServiceCall() { ++ServiceCalls; }

TEST(TestClock, TimePassingIsTheMonotonicClockThroughAServicePoint) {
  ServiceCalls = 0;
  SetServiceHook(CountServiceCall);
  testing::AdvanceMs(700);
  testing::SetTime(2, 0, 0);  // the time of day set back an hour
  EXPECT_EQ(TimePassingMs(), 700u);
  // One call in total: neither AdvanceMs nor SetTime went through the hook, TimePassingMs did.
  EXPECT_EQ(ServiceCalls, 1);
  testing::AdvanceMs(300);
  EXPECT_EQ(TimePassingMs(), 1000u);
  EXPECT_EQ(ServiceCalls, 2);
  SetServiceHook(nullptr);
}

struct Recorder {
  std::vector<std::string> seen;
};
Recorder* Active = nullptr;

void NoteA(void*) { Active->seen.push_back("A@" + std::to_string(MonotonicMs())); }
void NoteB(void*) { Active->seen.push_back("B@" + std::to_string(MonotonicMs())); }
void NoteC(void*) { Active->seen.push_back("C@" + std::to_string(MonotonicMs())); }
// Asks for a new action while the queue is being worked off; the new one falls inside the same
// advance and must still run in it.
void NoteAndScheduleC(void*) {
  Active->seen.push_back("S@" + std::to_string(MonotonicMs()));
  testing::AtMs(MonotonicMs() + 5, NoteC, nullptr);
}

TEST(TestClock, ActionsRunInTimeOrderWithTheClockAtTheirTime) {
  Recorder recorder;
  Active = &recorder;
  testing::AtMs(300, NoteB, nullptr);
  testing::AtMs(100, NoteA, nullptr);
  testing::AtMs(300, NoteA, nullptr);  // same time: after the B asked for first
  testing::AtMs(200, NoteAndScheduleC, nullptr);
  testing::AtMs(900, NoteB, nullptr);  // beyond the advance: stays
  testing::AdvanceMs(400);
  // The action at 200 asks for C at 205, which then runs ahead of the two already waiting at 300.
  EXPECT_EQ(recorder.seen, (std::vector<std::string>{"A@100", "S@200", "C@205", "B@300", "A@300"}));
  EXPECT_EQ(MonotonicMs(), 400u);
  EXPECT_EQ(internal::NextTestEventMs(), 900u);
}

TEST(TestClock, ActionAlreadyDueRunsAtTheNextMoveEvenOfZero) {
  Recorder recorder;
  Active = &recorder;
  testing::AdvanceMs(50);
  // The time asked for has passed, yet asking runs nothing. The action waits for a move of the
  // clock and then sees 50, not 10.
  testing::AtMs(10, NoteA, nullptr);
  EXPECT_TRUE(recorder.seen.empty());
  DelayMs(0);
  EXPECT_EQ(recorder.seen, (std::vector<std::string>{"A@50"}));
}

TEST(TestClock, DelayMovesTheClockByExactlyTheDelayAndRunsActionsOnTheWay) {
  Recorder recorder;
  Active = &recorder;
  testing::AtMs(1700, NoteA, nullptr);
  // The action falls inside the delay and must see 1700, so the clock has to stop there on its way
  // to 2500.
  DelayMs(2500);
  EXPECT_EQ(MonotonicMs(), 2500u);
  EXPECT_EQ(Stamp(), "2026-01-05 w1 12:00:02.50");
  EXPECT_EQ(recorder.seen, (std::vector<std::string>{"A@1700"}));
}

std::vector<uint64_t>* ServiceTimes = nullptr;
void NoteServiceTime() { ServiceTimes->push_back(MonotonicMs()); }

TEST(TestClock, LongDelayIsMadeOfSleepsOfAtMostOneSecond) {
  std::vector<uint64_t> times;
  ServiceTimes = &times;
  SetServiceHook(NoteServiceTime);
  DelayMs(3500);
  // Must stop the test here, since back() on an empty vector is undefined.
  ASSERT_FALSE(times.empty());
  uint64_t previous = 0;
  for (uint64_t t : times) {
    EXPECT_LE(t - previous, 1000u);
    previous = t;
  }
  // The hook also runs once the full delay has passed, not just between the sleeps.
  EXPECT_EQ(times.back(), 3500u);
}

TEST(HostClock, TimeOfDayIsLocalTime) {
  // In a child: TZ is changed for the whole process there.
  const ChildEnd end = RunInChild([](int out) {
    testing::UseRealPlatform();
    // POSIX counts the offset westward, so the minus sign means east.
    setenv("TZ", "XYZ-5", 1);  // five hours east of UTC
    // localtime_r need not look at TZ by itself, so the change is made known here.
    tzset();
    const auto seconds = [] {
      struct timespec now {};
      clock_gettime(CLOCK_REALTIME, &now);
      return now.tv_sec;
    };
    for (int attempt = 0; attempt < 3; ++attempt) {
      const time_t before = seconds();
      const DosTime t = GetTime();
      const DosDate d = GetDate();
      // The same second before and after means both readings fell within it, so they can be
      // compared with before.
      if (seconds() != before) continue;  // a second ticked over in between
      struct tm utc {};
      gmtime_r(&before, &utc);
      // The remainder handles the local day being ahead: 22 h UTC gives 27, so 3 h. The date may
      // then differ from the UTC one, which is why it is just checked for range.
      const bool sameHour = t.hour == (utc.tm_hour + 5) % 24;
      const bool sameMinute = t.minute == utc.tm_min && t.second == utc.tm_sec;
      const bool sane = t.hundredths < 100 && d.month >= 1 && d.month <= 12 && d.dayOfWeek < 7;
      WriteAll(out, sameHour && sameMinute && sane ? "ok" : "wrong");
      return;
    }
    WriteAll(out, "no steady second");
  });
  EXPECT_EQ(end.output, "ok");
}

TEST(HostClock, DelayWaitsAtLeastItsTime) {
  testing::UseRealPlatform();
  const uint64_t start = MonotonicMs();
  DelayMs(30);
  // Holds despite the cut to whole milliseconds, because DelayMs compares the same cut readings
  // with its deadline. There is no upper bound, as the host may wake the process late.
  EXPECT_GE(MonotonicMs() - start, 30u);
}

}  // namespace
}  // namespace platform
