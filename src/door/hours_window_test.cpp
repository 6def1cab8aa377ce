// The withdrawal hours window: which hours /F and /T bar, the answer at a
// chosen time of day, and the explanation.
#include "door/hours_window.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "caller/caller_port.h"
#include "cmdlog/command_line.h"
#include "host/door_info.h"
#include "platform/testing.h"

namespace {

namespace pt = platform::testing;

// The bell stands before the line end, and the tests compare the exact bytes.
constexpr char kParmError[] = "AN ERROR OCCURRED IN THE PARM LIST\a\r\n";

class HoursWindowTest : public ::testing::Test {
 protected:
  // Gives each test a blank door record and a command line without window switches. The last call
  // throws away whatever start-up printed, so that a test compares only its own output.
  void SetUp() override {
    DoorInfo = DoorInfoRecord{};
    CommandLine = " /NOLOG";
    InitCallerIO();
    pt::TakeConsoleOutput();
  }
  // CommandLine is a global, so switches left in it would reach the next test.
  void TearDown() override { CommandLine.clear(); }
};

// The clock hours (0..23) the pair bars.
std::set<int> Barred(uint16_t from, uint16_t to) {
  std::set<int> hours;
  const HourSlots slots = BarredHours(from, to);
  for (int h = 0; h < 24; ++h) {
    // Slot h stands for hour h + 1, so the index already is the clock hour: the pair (13, 14) sets
    // slots 12 and 13.
    if (slots[h]) hours.insert(h);
  }
  return hours;
}

std::set<int> AllHours() {
  std::set<int> hours;
  for (int h = 0; h < 24; ++h) hours.insert(h);
  return hours;
}

// A band that ends just before its start is a full circle: (6, 5) takes hours 6 to 24 and then 1
// to 5. In the last group one value out of range is enough to empty the whole set.
TEST(BarredHoursTest, TheBandRunsFromFromToToWrappingPastMidnight) {
  EXPECT_EQ(Barred(1, 24), AllHours());
  EXPECT_EQ(Barred(13, 14), (std::set<int>{12, 13}));
  EXPECT_EQ(Barred(23, 2), (std::set<int>{22, 23, 0, 1}));
  EXPECT_EQ(Barred(24, 1), (std::set<int>{23, 0}));
  EXPECT_EQ(Barred(5, 5), AllHours());
  EXPECT_EQ(Barred(5, 6), (std::set<int>{4, 5}));
  EXPECT_EQ(Barred(6, 5), AllHours());
  for (auto [from, to] : {std::pair<uint16_t, uint16_t>{0, 5}, {5, 0}, {25, 3}, {3, 25}, {0, 0},
                          {65535, 65535}}) {
    EXPECT_TRUE(Barred(from, to).empty()) << from << " " << to;
  }
}

// The edges are tried to the minute: /T=14 covers clock hour 13, so 14:00 is allowed again. $10008
// is 65544, which cut to 16 bits would be 8; the band 8 to 9 would then bar 7:30 without an error.
// With /F=25 /T=0 neither value counts as given, so there is no error text either.
TEST_F(HoursWindowTest, AnswersForTheHourOfTheClock) {
  struct Case {
    const char* switches;
    uint8_t hour;
    uint8_t minute;
    bool allowed;
    const char* shown;
  } cases[] = {
      {"", 12, 0, true, ""},
      {" /F=1 /T=24", 0, 0, false, ""},
      {" /F=1 /T=24", 23, 59, false, ""},
      {" /F=13 /T=14", 12, 30, false, ""},
      {" /F=13 /T=14", 11, 59, true, ""},
      {" /F=13 /T=14", 14, 0, true, ""},
      {" /F=23 /T=2", 0, 15, false, ""},
      {" /F=23 /T=2", 21, 59, true, ""},
      {" /F=23 /T=2", 22, 0, false, ""},
      {" /F=23 /T=2", 1, 59, false, ""},
      {" /F=23 /T=2", 2, 0, true, ""},
      {" /F=5 /T=5", 17, 0, false, ""},
      {" /F=8", 7, 30, true, kParmError},
      {" /T=8", 7, 30, true, kParmError},
      {" /F=0 /T=8", 7, 30, true, kParmError},
      {" /F=25 /T=8", 7, 30, true, kParmError},
      {" /F=8 /T=30", 7, 30, true, kParmError},
      {" /F='-3' /T=8", 7, 30, true, kParmError},
      {" /F=$10008 /T=9", 7, 30, true, kParmError},  // no wrap into 16 bits
      {" /F=25 /T=0", 7, 30, true, ""},
  };
  for (const Case& c : cases) {
    CommandLine = std::string(" /NOLOG") + c.switches;
    pt::SetTime(c.hour, c.minute, 0);
    EXPECT_EQ(WithdrawalsAllowedNow(), c.allowed) << c.switches << " at " << int{c.hour};
    EXPECT_EQ(pt::TakeConsoleOutput(), c.shown) << c.switches;
  }
}

// The end is shown as the last minute of the barred hour: /T=14 is clock hour 13, hence 1:59PM.
// The hour after midnight is written as 0 and noon as 12, both in the current time and in the
// band.
TEST_F(HoursWindowTest, ExplainsTheBandInTwelveHourTime) {
  struct Case {
    const char* switches;
    uint8_t hour;
    uint8_t minute;
    const char* now;
    const char* band;
  } cases[] = {
      {" /F=1 /T=24", 9, 30, "9:30:00 a.m.", "0:00AM to 11:59PM"},
      {" /F=13 /T=14", 12, 30, "12:30:00 p.m.", "12:00PM to 1:59PM"},
      {" /F=23 /T=2", 0, 15, "0:15:00 a.m.", "10:00PM to 1:59AM"},
      {" /F=12 /T=13", 11, 5, "11:05:00 a.m.", "11:00AM to 12:59PM"},
  };
  for (const Case& c : cases) {
    CommandLine = std::string(" /NOLOG") + c.switches;
    pt::SetTime(c.hour, c.minute, 0);
    ShowWithdrawalWindow();
    EXPECT_EQ(pt::TakeConsoleOutput(),
              std::string("It is currently ") + c.now +
                  "\r\nYou are unable to withdraw time now...\r\n"
                  "This bank does not allow withdrawls from " + c.band + "\r\n\r\n");
  }
}

}  // namespace
