// MinutesToNextEvent and the event records: the 6-byte real, the pending
// and next-day rules, the midnight record, the file's place.
#include "host/event_limit.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "boardfiles/board_records.h"
#include "host/board_dir_test_fixture.h"
#include "host/event_schedule.h"
#include "platform/dos_codes.h"
#include "platform/testing.h"

namespace {

using boardfiles::ClockSeconds;
using boardfiles::EventRecord;
using boardfiles::Real48;

// A record with this value can count for today. One marked kDone is passed over for today and
// counts only for the same time tomorrow.
constexpr uint8_t kPending = 0;
constexpr uint8_t kDone = 1;
constexpr uint8_t kMonday = 1;  // the test clock's day: Monday 2026-01-05
constexpr uint8_t kSunday = 0;

// The first byte is the exponent and the top bit of the last byte is the sign. For 3600 the
// exponent 0x8C is 140, and 140 - 129 gives 2^11 = 2048; 0x61 adds 97/128, and 1.7578125 * 2048 =
// 3600. Values outside the 32-bit range stop at its limits, as 2^31 does.
TEST(RoundedReal48, DecodesTheSixByteReal) {
  struct Case {
    Real48 bytes;
    int32_t expected;
  };
  const Case cases[] = {
      {{0x8C, 0x00, 0x00, 0x00, 0x00, 0x61}, 3600},
      {{0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 0},            // exponent 0 is 0 whatever follows
      {{0x81, 0x00, 0x00, 0x00, 0x00, 0x00}, 1},
      {{0x81, 0x00, 0x00, 0x00, 0x00, 0x80}, -1},
      {{0x80, 0x00, 0x00, 0x00, 0x00, 0x00}, 1},            // 0.5 rounds away from zero
      {{0x80, 0x00, 0x00, 0x00, 0x00, 0x80}, -1},
      {{0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, 0},            // just below 0.5
      {{0x01, 0x00, 0x00, 0x00, 0x00, 0x00}, 0},            // the smallest there is
      {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, std::numeric_limits<int32_t>::max()},
      {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, std::numeric_limits<int32_t>::min()},
      {{0xA0, 0x00, 0x00, 0x00, 0x00, 0x00}, std::numeric_limits<int32_t>::max()},  // 2^31
      {{0xA0, 0x00, 0x00, 0x00, 0x00, 0x80}, std::numeric_limits<int32_t>::min()},
  };
  // The exponent byte is turned into an int so that a failure prints it as a number and not as a
  // character.
  for (const Case& c : cases) {
    EXPECT_EQ(RoundedReal48(c.bytes.data()), c.expected) << int{c.bytes[0]};
  }
}

// Halves round away from zero on both sides, so -3599.5 gives -3600. The last check ties the
// builder to the bytes written by hand above; without it, an error shared by builder and decoder
// could go unseen.
TEST(RoundedReal48, TheBuildersRealsRoundToTheNearestSecond) {
  struct Case {
    double seconds;
    int32_t expected;
  };
  const Case cases[] = {{3599.5, 3600}, {3599.49, 3599}, {-3599.5, -3600}, {0, 0},
                        {86399, 86399}, {0.25, 0},       {1e12, 2147483647}, {-1e12, -2147483648}};
  for (const Case& c : cases) {
    Real48 real = boardfiles::ToReal48(c.seconds);
    EXPECT_EQ(RoundedReal48(real.data()), c.expected) << c.seconds;
  }
  EXPECT_EQ(boardfiles::ToReal48(3600), (Real48{0x8C, 0x00, 0x00, 0x00, 0x00, 0x61}));
}

class EventLimitTest : public BoardDirTest {
 protected:
  // DEBUG must be off because the expected minutes rely on the clock staying at the time a test
  // sets.
  void SetUp() override {
    BoardDirTest::SetUp();
    platform::testing::UnsetEnv("DEBUG");  // no memory listing, no pause
  }
  // The records are joined with nothing between them, as the reader takes them 9 bytes at a time.
  // `where` is a path from the drive's root that ends in "/", or empty for the root itself.
  void Events(const std::vector<std::string>& records, std::string_view where = "SF/") {
    std::string bytes;
    for (const std::string& r : records) bytes += r;
    Write(std::string(where) + "SFEVENTS.DAT", bytes);
  }
  // The defaults make a record that counts on the test's Monday. The order of arguments differs
  // from EventRecord's, which takes the kind first and the day last.
  static std::string Event(uint8_t pending, double seconds, uint8_t day = kMonday,
                           uint8_t kind = 2) {
    return EventRecord(kind, pending, seconds, day);
  }
};

// The clock reads one second past the time set, so 22:00 to 23:00 is 3599 seconds, or 59 whole
// minutes. A done event at 1:00 seen at 22:00 gives (86400 - 79201 + 3600) / 60 = 179. A time of 0
// stands for "none found yet", so a midnight record wipes what was found before it: 1:23:20 is
// forgotten, and 1:40 gives 5999 / 60 = 99.
TEST_F(EventLimitTest, PendingAndNextDayRules) {
  struct Case {
    const char* what;
    int hour, minute;
    std::vector<std::string> records;
    int32_t expected;
  };
  const Case cases[] = {
      {"empty file", 12, 0, {}, 2880},
      {"other kinds and days", 12, 0,
       {Event(kPending, ClockSeconds(13, 0), kMonday, 1), Event(kPending, ClockSeconds(13, 0), 3),
        Event(kPending, ClockSeconds(13, 0), kMonday, 0)},
       2880},
      {"pending later today", 22, 0, {Event(kPending, ClockSeconds(23, 0))}, 59},
      {"pending already past", 15, 0, {Event(kPending, ClockSeconds(2, 0))}, -780},
      {"only a done event: tomorrow", 22, 0, {Event(kDone, ClockSeconds(1, 0))}, 179},
      {"the smallest pending time", 8, 0,
       {Event(kPending, ClockSeconds(10, 0)), Event(kPending, ClockSeconds(9, 0))}, 59},
      {"pending wins over an earlier done one", 8, 0,
       {Event(kDone, ClockSeconds(8, 30)), Event(kPending, ClockSeconds(10, 0))}, 119},
      {"every day counts on Monday", 8, 0, {Event(kPending, ClockSeconds(9, 0), 7)}, 59},
      {"Sunday's event not on Monday", 8, 0,
       {Event(kPending, ClockSeconds(9, 0), kSunday)}, 2880},
      {"half a second rounds up", 0, 0, {Event(kPending, 3599.5)}, 59},
      {"midnight empties the working value", 0, 0,
       {Event(kPending, ClockSeconds(1, 23, 20)), Event(kPending, 0),
        Event(kPending, ClockSeconds(1, 40))},
       99},
      {"midnight last: no pending event, tomorrow's earliest is gone too", 23, 0,
       {Event(kPending, ClockSeconds(1, 0)), Event(kPending, 0)}, 2880},
      {"a negative time is never found", 12, 0, {Event(kPending, -600)}, 2880},
      {"a huge time", 12, 0, {Event(kPending, 1e30)}, (2147483647 - 43201) / 60},
  };
  for (const Case& c : cases) {
    platform::testing::SetTime(static_cast<uint8_t>(c.hour), static_cast<uint8_t>(c.minute), 0);
    Events(c.records);
    EXPECT_EQ(MinutesToNextEvent("C:\\SF\\"), c.expected) << c.what;
  }
}

// The Monday record at 8:30 would give 29 if the day were ignored; the Sunday record at 9:00 gives
// 59.
TEST_F(EventLimitTest, SundayEventsCountOnSundays) {
  platform::testing::SetDate(2026, 1, 4);
  platform::testing::SetTime(8, 0, 0);
  Events({Event(kPending, ClockSeconds(9, 0), kSunday), Event(kPending, ClockSeconds(8, 30))});
  EXPECT_EQ(MinutesToNextEvent("C:\\SF"), 59);
}

// The two files hold different times, so the result shows which was read: 59 for the one in SF, 29
// for the one in the root. Only a directory longer than 3 characters gets a backslash added, so
// "C:" and the empty string stay as they are and lead to the current directory.
TEST_F(EventLimitTest, TheFileIsFoundFromEveryFormOfTheDirectory) {
  platform::testing::SetTime(22, 0, 0);
  Events({Event(kPending, ClockSeconds(23, 0))});
  Events({Event(kPending, ClockSeconds(22, 30))}, "");
  EXPECT_EQ(MinutesToNextEvent("C:\\SF"), 59);
  EXPECT_EQ(MinutesToNextEvent("C:\\SF\\"), 59);
  EXPECT_EQ(MinutesToNextEvent(""), 29);
  EXPECT_EQ(MinutesToNextEvent("C:\\"), 29);
  EXPECT_EQ(MinutesToNextEvent("C:"), 29);
}

// The fragment is 8 of a record's 9 bytes. Were it counted, its time of 8:10 would win and give 9
// minutes.
TEST_F(EventLimitTest, ATrailingFragmentIsNoRecord) {
  platform::testing::SetTime(8, 0, 0);
  std::string fragment = Event(kPending, ClockSeconds(8, 10)).substr(0, 8);
  Events({Event(kPending, ClockSeconds(9, 0)), fragment});
  EXPECT_EQ(MinutesToNextEvent("C:\\SF\\"), 59);
}

// The 8000 records for another day take 72000 bytes, and the only one that counts comes last. The
// answer is 119 only if the file is read to its end; stopping early would give 2880.
TEST_F(EventLimitTest, ManyRecordsBeyondOneBuffer) {
  platform::testing::SetTime(8, 0, 0);
  std::vector<std::string> records(8000, Event(kPending, ClockSeconds(20, 0), 3));
  records.push_back(Event(kPending, ClockSeconds(10, 0)));
  Events(records);
  EXPECT_EQ(MinutesToNextEvent("C:\\SF\\"), 119);
}

// The directory is made first so that only the file is missing, which gives code 2; a missing
// directory gives 3. Unlike LoadDoorInfo, this ends the program with the DOS code itself. The text
// is searched for, not compared whole, because the report prints more around it.
TEST_F(EventLimitTest, AMissingFileEndsWithTheFramedReport) {
  MakeDirectory("SF");
  platform::testing::TakeConsoleOutput();
  EXPECT_EQ(ExitCodeOf([] { MinutesToNextEvent("C:\\SF"); }), platform::kFileNotFound);
  std::string screen = platform::testing::TakeConsoleOutput();
  EXPECT_NE(screen.find("       Attempted to Open C:\\SF\\SFEVENTS.DAT\r\n"
                        "                (2) File not found\r\n"),
            std::string::npos)
      << screen;
  EXPECT_EQ(ExitCodeOf([] { MinutesToNextEvent("C:\\NODIR"); }), platform::kPathNotFound);
}

// A pendingEarliest of 0 means none, so the second check falls back to anyEarliest. There 86399 +
// 2147483647 no longer fits 32 bits, so the sum has to be made in 64 bits before the division by
// 60 brings it back into range. An empty scan gives kNoEventMinutes whatever the clock says.
TEST(EventScan, MinutesFromScanKeepsWithinRange) {
  EventScan scan;
  scan.pendingEarliest = std::numeric_limits<int32_t>::max();
  EXPECT_EQ(MinutesFromScan(scan, 1), (std::numeric_limits<int32_t>::max() - 1) / 60);
  scan.pendingEarliest = 0;
  scan.anyEarliest = std::numeric_limits<int32_t>::max();
  EXPECT_EQ(MinutesFromScan(scan, 1), (int64_t{86400} - 1 + scan.anyEarliest) / 60);
  EXPECT_EQ(MinutesFromScan(EventScan{}, 500), kNoEventMinutes);
}

}  // namespace
