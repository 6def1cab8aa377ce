// The time of day a door sees, set through libfaketime: the door runs with
// the library preloaded and reads its offset from a file on every look at
// the clock, so a test can start it at a chosen time of day and move its
// clock on while it runs. A clock that passes time moves the door's
// monotonic clock too (libfaketime then gives it the faked wall clock's
// reading), so that moving the clock on passes time for the door's limits;
// any other clock leaves the monotonic clock alone, and the door's limits
// and its own waits keep real time. (Faking the monotonic clock costs the
// door a read of the clock's file at each look at it, so only the tests
// that pass time that way ask for it.)
#pragma once

#include <string>
#include <vector>

namespace e2e {

// What moving a running clock moves.
enum class ClockMoves {
  kTimeOfDay,    // the time of day only, as a daylight-saving change or a step
  kTimePassing,  // the monotonic clock too: time passes for the door's limits
};

struct FakeClock {
  std::string file;       // what libfaketime reads
  long long offset = 0;   // seconds from the real time (a running clock)
  bool frozen = false;    // the clock stands at the real time + offset
  long long frozenAt = 0; // the time it stands at, seconds since the epoch
  bool monotonic = false; // the door's monotonic clock moves with it
  std::string timeZone;   // TZ for the door; empty: the test's own
};

// The preload path of libfaketime, found at run time ("" when it is not
// installed).
std::string FakeTimeLibrary();

// Makes a clock in `dir` that reads `hour`:`minute`:`second` of today now
// and runs on from there. With kTimePassing, moving it on moves the
// monotonic clock too (then only ever move it forward, as a monotonic clock
// goes).
FakeClock ClockAt(const std::string& dir, int hour, int minute, int second,
                  ClockMoves moves = ClockMoves::kTimeOfDay);

// A running clock that reads `instant` (seconds since the epoch) now, in
// the time zone `timeZone`, and moves the time of day only: for a daylight-
// saving change or a step of the clock, which the monotonic clock does not
// see.
FakeClock TimeOfDayClockAt(const std::string& dir, long long instant, const std::string& timeZone);

// The same clock standing still at that time, so that every time the door
// shows or logs is known beforehand.
FakeClock FrozenClockAt(const std::string& dir, int hour, int minute, int second);

// Moves the clock on (or back) by `seconds` for every door that reads it.
void AdvanceClock(FakeClock& clock, long long seconds);

// The settings that put a door on `clock` (NAME=value each).
std::vector<std::string> ClockEnvironment(const FakeClock& clock);

}  // namespace e2e
