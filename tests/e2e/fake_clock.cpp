// The door's time of day through libfaketime.
#include "fake_clock.h"

#include <stdio.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <fstream>

namespace e2e {

namespace {

// What the faketime wrapper itself preloads; the loader expands $LIB.
std::string LibraryFromWrapper() {
  // Errors go to /dev/null, so a machine without the wrapper gives no output and an empty path,
  // which sends FakeTimeLibrary on to the fixed directories.
  FILE* pipe = popen("faketime -f +0 printenv LD_PRELOAD 2>/dev/null", "r");
  if (pipe == nullptr) return {};
  char line[512] = {};
  std::string path;
  if (fgets(line, sizeof line, pipe) != nullptr) path = line;
  pclose(pipe);
  while (!path.empty() && (path.back() == '\n' || path.back() == ' ')) path.pop_back();
  return path;
}

// Tried in this order, the first readable library wins; an empty string means that none was found.
std::string LibraryInLibDirs() {
  for (const char* dir : {"/usr/lib/x86_64-linux-gnu/faketime", "/usr/lib/aarch64-linux-gnu/faketime",
                          "/usr/lib64/faketime", "/usr/lib/faketime", "/usr/local/lib/faketime"}) {
    std::string path = std::string(dir) + "/libfaketime.so.1";
    if (access(path.c_str(), R_OK) == 0) return path;
  }
  return {};
}

// Puts the clock into the file in one of two forms: a frozen clock as an absolute local date and
// time, a running one as a signed number of seconds from real time, such as +120 or -300.
void WriteOffset(const FakeClock& clock) {
  // Written aside and renamed, so that a door never reads half an offset.
  const std::string aside = clock.file + ".new";
  {
    // The inner block closes the stream, so the whole text is flushed before the rename puts it in
    // place.
    std::ofstream out(aside, std::ios::trunc);
    if (clock.frozen) {
      std::time_t at = static_cast<std::time_t>(clock.frozenAt);
      std::tm local {};
      localtime_r(&at, &local);
      char text[32];
      std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
      out << text << "\n";
    } else {
      // A negative number brings its own sign; zero is written as +0.
      out << (clock.offset < 0 ? "" : "+") << clock.offset << "\n";
    }
  }
  std::rename(aside.c_str(), clock.file.c_str());
}

FakeClock MakeClock(const std::string& dir, int hour, int minute, int second, bool frozen) {
  std::time_t now = std::time(nullptr);
  std::tm wanted {};
  localtime_r(&now, &wanted);
  wanted.tm_hour = hour;
  wanted.tm_min = minute;
  wanted.tm_sec = second;
  // The flag copied from now may be wrong for the wanted hour on a day when daylight saving
  // changes; -1 lets mktime work it out.
  wanted.tm_isdst = -1;
  FakeClock clock;
  clock.file = dir + "/FAKETIME";
  // At a real 15:30:00 with 12:00:00 wanted, this gives -12600.
  clock.offset = static_cast<long long>(std::mktime(&wanted)) - static_cast<long long>(now);
  clock.frozen = frozen;
  clock.frozenAt = static_cast<long long>(now) + clock.offset;
  WriteOffset(clock);
  return clock;
}

}  // namespace

std::string FakeTimeLibrary() {
  // Looked up once per process, as the wrapper search starts another program.
  static const std::string library = [] {
    std::string found = LibraryFromWrapper();
    return found.empty() ? LibraryInLibDirs() : found;
  }();
  return library;
}

FakeClock ClockAt(const std::string& dir, int hour, int minute, int second, ClockMoves moves) {
  FakeClock clock = MakeClock(dir, hour, minute, second, false);
  clock.monotonic = moves == ClockMoves::kTimePassing;
  return clock;
}

// Leaves `frozen` and `monotonic` false, so ClockEnvironment tells the library to keep its hands
// off the monotonic clock.
FakeClock TimeOfDayClockAt(const std::string& dir, long long instant, const std::string& timeZone) {
  FakeClock clock;
  clock.file = dir + "/FAKETIME";
  clock.offset = instant - static_cast<long long>(std::time(nullptr));
  clock.frozenAt = instant;
  clock.timeZone = timeZone;
  WriteOffset(clock);
  return clock;
}

FakeClock FrozenClockAt(const std::string& dir, int hour, int minute, int second) {
  return MakeClock(dir, hour, minute, second, true);
}

// Both values move together, so they stay in step whichever one WriteOffset puts in the file.
void AdvanceClock(FakeClock& clock, long long seconds) {
  clock.offset += seconds;
  clock.frozenAt += seconds;
  WriteOffset(clock);
}

std::vector<std::string> ClockEnvironment(const FakeClock& clock) {
  // The preloaded library comes before the sanitizer's runtime, which would otherwise refuse to
  // start. Options already given are kept in front of this one.
  std::string asan = "verify_asan_link_order=0";
  if (const char* given = std::getenv("ASAN_OPTIONS"); given != nullptr && *given != '\0') {
    asan = std::string(given) + ":" + asan;
  }
  // Without FAKETIME_NO_CACHE a running door could go on using an old offset after AdvanceClock.
  std::vector<std::string> settings = {"LD_PRELOAD=" + FakeTimeLibrary(),
                                       "FAKETIME_TIMESTAMP_FILE=" + clock.file,
                                       "FAKETIME_NO_CACHE=1", "ASAN_OPTIONS=" + asan};
  // A monotonic clock standing still would stop the door's own waits.
  if (!clock.monotonic || clock.frozen) settings.push_back("FAKETIME_DONT_FAKE_MONOTONIC=1");
  if (!clock.timeZone.empty()) settings.push_back("TZ=" + clock.timeZone);
  return settings;
}

}  // namespace e2e
