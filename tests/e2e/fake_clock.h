// The time of day a door sees, set through libfaketime: the door runs with
// the library preloaded and reads its offset from a file on every look at
// the clock, so a test can start it at a chosen time of day and move its
// clock on while it runs. Only the wall clock moves; the door's own waits
// keep real time.
#pragma once

#include <string>
#include <vector>

namespace e2e {

struct FakeClock {
  std::string file;       // what libfaketime reads
  long long offset = 0;   // seconds from the real time (a running clock)
  bool frozen = false;    // the clock stands at the real time + offset
  long long frozenAt = 0; // the time it stands at, seconds since the epoch
};

// The preload path of libfaketime, found at run time ("" when it is not
// installed).
std::string FakeTimeLibrary();

// Makes a clock in `dir` that reads `hour`:`minute`:`second` of today now
// and runs on from there.
FakeClock ClockAt(const std::string& dir, int hour, int minute, int second);

// The same clock standing still at that time, so that every time the door
// shows or logs is known beforehand.
FakeClock FrozenClockAt(const std::string& dir, int hour, int minute, int second);

// Moves the clock on by `seconds` for every door that reads it.
void AdvanceClock(FakeClock& clock, long long seconds);

// The settings that put a door on `clock` (NAME=value each).
std::vector<std::string> ClockEnvironment(const FakeClock& clock);

}  // namespace e2e
