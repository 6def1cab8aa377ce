// The test clock: a date, a time of day in milliseconds and a monotonic
// count that move together, and the actions tests schedule on it.
#include <chrono>
#include <cstdint>
#include <map>

#include "platform/internal.h"
#include "platform/testing.h"

namespace platform {

namespace {

constexpr uint64_t kMsPerDay = 86'400'000;

struct ScheduledAction {
  void (*action)(void*) = nullptr;
  void* context = nullptr;
};

struct TestClock {
  std::chrono::year_month_day date{std::chrono::year{2026}, std::chrono::January, std::chrono::day{5}};
  uint64_t msOfDay = 12 * 3'600'000;  // since midnight
  uint64_t monotonicMs = 0;
  // Keyed by time; actions of one time keep the order they were asked for.
  std::multimap<uint64_t, ScheduledAction> actions;
};

TestClock Clock;

// Moves both clocks forward to monotonic time `to` (never back).
void MoveTo(uint64_t to) {
  if (to <= Clock.monotonicMs) return;
  Clock.msOfDay += to - Clock.monotonicMs;
  Clock.monotonicMs = to;
  if (Clock.msOfDay >= kMsPerDay) {
    Clock.date = std::chrono::sys_days{Clock.date} + std::chrono::days{Clock.msOfDay / kMsPerDay};
    Clock.msOfDay %= kMsPerDay;
  }
}

}  // namespace

namespace internal {

void ResetTestClock() { Clock = TestClock{}; }

void AdvanceTestClock(uint64_t ms) {
  const uint64_t target = Clock.monotonicMs + ms;
  while (!Clock.actions.empty() && Clock.actions.begin()->first <= target) {
    auto next = Clock.actions.begin();
    MoveTo(next->first);
    ScheduledAction due = next->second;
    Clock.actions.erase(next);
    due.action(due.context);
  }
  MoveTo(target);
}

uint64_t NextTestEventMs() {
  return Clock.actions.empty() ? UINT64_MAX : Clock.actions.begin()->first;
}

DosTime TestClockTime() {
  const uint64_t hundredths = Clock.msOfDay / 10;
  DosTime time;
  time.hour = static_cast<uint8_t>(hundredths / 360'000);
  time.minute = static_cast<uint8_t>(hundredths / 6'000 % 60);
  time.second = static_cast<uint8_t>(hundredths / 100 % 60);
  time.hundredths = static_cast<uint8_t>(hundredths % 100);
  return time;
}

DosDate TestClockDate() {
  DosDate date;
  date.year = static_cast<uint16_t>(static_cast<int>(Clock.date.year()));
  date.month = static_cast<uint8_t>(static_cast<unsigned>(Clock.date.month()));
  date.day = static_cast<uint8_t>(static_cast<unsigned>(Clock.date.day()));
  date.dayOfWeek = static_cast<uint8_t>(std::chrono::weekday{std::chrono::sys_days{Clock.date}}.c_encoding());
  return date;
}

uint64_t TestClockMs() { return Clock.monotonicMs; }

}  // namespace internal

namespace testing {

void SetTime(uint8_t hour, uint8_t minute, uint8_t second, uint8_t hundredths) {
  const uint64_t ms = ((uint64_t{hour} * 60 + minute) * 60 + second) * 1000 + uint64_t{hundredths} * 10;
  Clock.msOfDay = ms % kMsPerDay;
}

void SetDate(uint16_t year, uint8_t month, uint8_t day) {
  Clock.date = std::chrono::year_month_day{std::chrono::year{year}, std::chrono::month{month},
                                           std::chrono::day{day}};
}

void AdvanceMs(uint64_t ms) { internal::AdvanceTestClock(ms); }

void AtMs(uint64_t monotonicMs, void (*action)(void*), void* context) {
  if (action == nullptr) return;
  Clock.actions.emplace(monotonicMs, ScheduledAction{action, context});
}

}  // namespace testing

}  // namespace platform
