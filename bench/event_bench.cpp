// MinutesToNextEvent on a board's event file of 100,000 records, beside a
// plain read of the same file (warm cache), each run in turn in the same
// process; medians of many runs. The minutes it gives are checked against
// the records as written. Two scans in place of the bytes read show where
// the time goes: one with the door's ScanEvent, one as lean as a scan of
// every record gets.
#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "bench_support.h"
#include "boardfiles/board_records.h"
#include "boardfiles/host_files.h"
#include "host/event_limit.h"
#include "host/event_schedule.h"
#include "platform/environment.h"
#include "platform/program_exit.h"

namespace {

constexpr int kEvents = 100000;
constexpr int kRuns = 41;

struct Event {
  uint8_t kind;
  uint8_t pending;
  int32_t seconds;  // time of day, whole seconds, never 0
  uint8_t day;
};

std::vector<Event> MakeEvents() {
  std::mt19937 random(20260105);
  std::vector<Event> events(kEvents);
  for (Event& e : events) {
    e.kind = static_cast<uint8_t>(1 + random() % 3);
    e.pending = static_cast<uint8_t>(random() % 2);
    e.seconds = static_cast<int32_t>(1 + random() % 86399);
    e.day = static_cast<uint8_t>(random() % 8);
  }
  return events;
}

// The minutes to the next event by the board's rules, for the day and the
// time of day now (`now` as the stopwatch clock counts: seconds + 1).
int32_t ExpectedMinutes(const std::vector<Event>& events, uint8_t today, int32_t now) {
  int32_t pending = 0;
  int32_t any = 0;
  for (const Event& e : events) {
    if (e.kind != boardfiles::kEventKindDoorLimit) continue;
    if (e.day != today && e.day != boardfiles::kEveryDay) continue;
    if (e.pending == 0 && (pending == 0 || e.seconds < pending)) pending = e.seconds;
    if (any == 0 || e.seconds < any) any = e.seconds;
  }
  if (pending > 0) return (pending - now) / 60;
  if (any > 0) return (86400 - now + any) / 60;
  return 2880;
}

// For comparison: the same read in 65,529-byte pieces (whole records),
// each record scanned in place with the door's own ScanEvent.
double ScanInPlaceSeconds(const std::string& path, uint8_t today, EventScan& scan) {
  static std::vector<uint8_t> buffer(7281 * boardfiles::kEventRecordSize);
  const double start = bench::Now();
  const int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) return -1;
  scan = EventScan{};
  for (;;) {
    const ssize_t got = read(fd, buffer.data(), buffer.size());
    if (got <= 0) break;
    const std::size_t records = static_cast<std::size_t>(got) / boardfiles::kEventRecordSize;
    for (std::size_t i = 0; i < records; ++i) {
      ScanEvent(scan, buffer.data() + i * boardfiles::kEventRecordSize, today);
    }
  }
  close(fd);
  return bench::Now() - start;
}

// The 6-byte real's value to the nearest whole number in integer
// arithmetic, kept within the signed 32-bit range.
int32_t IntegerReal48(const uint8_t* bytes) {
  const int exponent = bytes[0];
  if (exponent == 0) return 0;
  uint64_t mantissa = 0;
  for (int i = 5; i >= 1; --i) mantissa = (mantissa << 8) | bytes[i];
  mantissa = (mantissa & ((uint64_t{1} << 39) - 1)) | (uint64_t{1} << 39);
  const int shift = 168 - exponent;  // value = mantissa / 2^shift
  const bool negative = (bytes[5] & 0x80) != 0;
  if (shift < 9) return negative ? INT32_MIN : INT32_MAX;  // 2^31 and more
  const uint64_t rounded = shift >= 64 ? 0 : (mantissa + (uint64_t{1} << (shift - 1))) >> shift;
  if (rounded > uint64_t{INT32_MAX}) return negative ? INT32_MIN : INT32_MAX;
  return negative ? -static_cast<int32_t>(rounded) : static_cast<int32_t>(rounded);
}

// For comparison: about the least a scan of every record costs here. The
// same pieces, each record's kind and day tested in place and the time of
// a record that counts taken in integer arithmetic, with the rules of
// ScanEvent (a time of 0 empties the working value).
double TightScanSeconds(const std::string& path, uint8_t today, EventScan& scan) {
  static std::vector<uint8_t> buffer(7281 * boardfiles::kEventRecordSize);
  const double start = bench::Now();
  const int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) return -1;
  scan = EventScan{};
  for (;;) {
    const ssize_t got = read(fd, buffer.data(), buffer.size());
    if (got <= 0) break;
    const uint8_t* end = buffer.data() + static_cast<std::size_t>(got) / 9 * 9;
    for (const uint8_t* r = buffer.data(); r < end; r += 9) {
      if (r[0] != 2 || (r[8] != today && r[8] != 7)) continue;
      const int32_t t = IntegerReal48(r + 2);
      if (r[1] == 0 && (scan.pendingEarliest == 0 || t < scan.pendingEarliest)) scan.pendingEarliest = t;
      if (scan.anyEarliest == 0 || t < scan.anyEarliest) scan.anyEarliest = t;
    }
  }
  close(fd);
  return bench::Now() - start;
}

void TodayAndNow(uint8_t& today, int32_t& now) {
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  today = static_cast<uint8_t>(local.tm_wday);
  now = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec + 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string dir = boardfiles::MakeTempDirectory("vortanevents");
  if (dir.empty()) bench::Fail("no temporary directory");
  const std::vector<Event> events = MakeEvents();
  std::string bytes;
  bytes.reserve(events.size() * boardfiles::kEventRecordSize);
  for (const Event& e : events) bytes += boardfiles::EventRecord(e.kind, e.pending, e.seconds, e.day);
  const std::string path = dir + "/SFEVENTS.DAT";
  if (!boardfiles::WriteHostFile(path, bytes)) bench::Fail("cannot write the event file");

  if (chdir(dir.c_str()) != 0) bench::Fail("cannot enter the board directory");
  setenv("VORTAN_DRIVE_C", dir.c_str(), 1);
  setenv("VORTAN_CONSOLE", "none", 1);
  unsetenv("DEBUG");  // the record library's memory listing and its pause
  platform::StartPlatform(argc, argv);

  // One of each first, so both start with the file in the page cache.
  bench::PlainReadSeconds(path);
  int32_t minutes = MinutesToNextEvent("C:\\");

  uint8_t today = 0;
  int32_t now = 0;
  TodayAndNow(today, now);
  EventScan inPlace, tight;
  std::vector<double> plain, scan, direct, tightest;
  for (int run = 0; run < kRuns; ++run) {
    plain.push_back(bench::PlainReadSeconds(path));
    const double start = bench::Now();
    minutes = MinutesToNextEvent("C:\\");
    scan.push_back(bench::Now() - start);
    direct.push_back(ScanInPlaceSeconds(path, today, inPlace));
    tightest.push_back(TightScanSeconds(path, today, tight));
  }
  if (plain.front() < 0 || direct.front() < 0 || tightest.front() < 0) {
    bench::Fail("cannot read the event file");
  }
  if (tight.pendingEarliest != inPlace.pendingEarliest || tight.anyEarliest != inPlace.anyEarliest) {
    bench::Fail("the integer scan disagrees with ScanEvent");
  }

  TodayAndNow(today, now);
  const int32_t expected = ExpectedMinutes(events, today, now);
  if (std::abs(minutes - expected) > 1) {
    bench::Fail("MinutesToNextEvent gave " + std::to_string(minutes) + ", the records say " +
                std::to_string(expected));
  }

  const double ratio = bench::Median(scan) / bench::Median(plain);
  bench::PrintRow({"MinutesToNextEvent, SFEVENTS.DAT of 100,000 records (900 KB)",
                   bench::Duration(bench::Median(scan)),
                   "plain read " + bench::Duration(bench::Median(plain)),
                   bench::Number(ratio, 2) + " x", "<= 2 x", bench::Verdict(ratio <= 2)});
  const double directRatio = bench::Median(direct) / bench::Median(plain);
  bench::PrintRow({"  for comparison: read in 64 KiB pieces, ScanEvent on each record in place",
                   bench::Duration(bench::Median(direct)),
                   "plain read " + bench::Duration(bench::Median(plain)),
                   bench::Number(directRatio, 2) + " x", "-", "-"});
  const double tightRatio = bench::Median(tightest) / bench::Median(plain);
  bench::PrintRow({"  for comparison: read in 64 KiB pieces, kind and day tested in place, integer time",
                   bench::Duration(bench::Median(tightest)),
                   "plain read " + bench::Duration(bench::Median(plain)),
                   bench::Number(tightRatio, 2) + " x", "-", "-"});
  bench::PrintNote("event scan: median of " + std::to_string(kRuns) + " runs each, warm cache, " +
                   std::to_string(minutes) + " minutes to the next event (checked)");
  boardfiles::RemoveTree(dir);
  platform::EndProgram(0);
}
