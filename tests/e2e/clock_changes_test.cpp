// The caller's time counts the time that passes, not what the clock says:
// a daylight-saving change in Berlin while a call runs, and a clock set
// back or ahead, neither end the call early nor give it more time. The
// door's clock moves its time of day only here, as the host's clock does
// at such a change; real time passes meanwhile, so each count of minutes
// is checked to lie within the few that can have passed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "door_session.h"
#include "door_texts.h"

namespace e2e {
namespace {

constexpr char kName[] = "CLOCK WATCHER";
constexpr char kBerlin[] = "Europe/Berlin";
constexpr char kOutOfTime[] = "YOU HAVE RUN OUT OF LOGON TIME!";

long long Utc(int year, int month, int day, int hour, int minute, int second) {
  std::tm t {};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  return static_cast<long long>(timegm(&t));
}

int Seconds(int hour, int minute, int second) { return (hour * 60 + minute) * 60 + second; }

// The number that follows `before` in `text`; -1 when there is none.
long NumberAfter(const std::string& text, const std::string& before) {
  const std::size_t at = text.rfind(before);
  if (at == std::string::npos) return -1;
  return std::strtol(text.c_str() + at + before.size(), nullptr, 10);
}

long MinutesShown(const std::string& menu) { return NumberAfter(menu, "You have "); }

class ClockChanges : public ::testing::Test {
 protected:
  void SetUp() override { board = MakeBoard(); }
  void TearDown() override { RemoveBoard(board); }

  // Starts the call of a caller with `minutes` who logged on at
  // `logonSeconds`; gives what came up to the first menu's prompt.
  std::string Start(DoorSession& door, int minutes, int logonSeconds,
                    const std::string& switches = "") {
    DoorSetup setup;
    setup.caller = RemoteCaller(board, kName, minutes);
    setup.caller.logonSeconds = logonSeconds;
    setup.switches = switches;
    StartDoor(board, setup, door);
    return ReadUntil(door, "Enter Option: ");
  }

  // Enter at the menu: the menu once more.
  static std::string MenuAgain(DoorSession& door) {
    Type(door, "\r");
    return ReadUntil(door, "Enter Option: ");
  }

  static void Quit(DoorSession& door) {
    Type(door, "q");
    EXPECT_EQ(ReadUntil(door, "One second please...\r\n"), kQuit);
    EXPECT_EQ(WaitForExit(door), 0);
  }

  // The menu shows between `least` and `most` minutes left, and the call
  // goes on (else the test stops: the door has hung up).
  static void ExpectMinutes(const std::string& menu, long least, long most) {
    ASSERT_EQ(menu.find(kOutOfTime), std::string::npos) << menu;
    EXPECT_GE(MinutesShown(menu), least) << menu;
    EXPECT_LE(MinutesShown(menu), most) << menu;
  }

  TestBoard board;
};

// Logged on at 02:29:30 summer time with 120 minutes; the door starts at
// 02:59:30, and a minute later the clock reads 02:00:30 winter time: about
// 90 minutes remain, before and after.
TEST_F(ClockChanges, WhenTheClockGoesBackTheCallKeepsWhatRemains) {
  board.clock = TimeOfDayClockAt(board.root, Utc(2026, 10, 25, 0, 59, 30), kBerlin);
  DoorSession door;
  ASSERT_NO_FATAL_FAILURE(ExpectMinutes(Start(door, 120, Seconds(2, 29, 30)), 86, 91));
  AdvanceClock(board.clock, 60);
  ASSERT_NO_FATAL_FAILURE(ExpectMinutes(MenuAgain(door), 86, 91));
  Quit(door);
}

// Logged on at 01:50 winter time with 60 minutes; the door starts at
// 01:59:30, and a minute later the clock reads 03:00:30 summer time: the
// caller has used ten minutes, not seventy.
TEST_F(ClockChanges, WhenTheClockGoesAheadTheCallIsNotCutShort) {
  board.clock = TimeOfDayClockAt(board.root, Utc(2026, 3, 29, 0, 59, 30), kBerlin);
  DoorSession door;
  ASSERT_NO_FATAL_FAILURE(ExpectMinutes(Start(door, 60, Seconds(1, 50, 0)), 46, 51));
  AdvanceClock(board.clock, 60);
  ASSERT_NO_FATAL_FAILURE(ExpectMinutes(MenuAgain(door), 46, 51));
  Quit(door);
}

// Logged on at 01:40 summer time with 104 minutes; the door starts at
// 02:59:01 (25 minutes left), and the clock then reads 02:00:11 winter
// time: a deposit may take what remains less five, not the 79 the clock
// would suggest.
TEST_F(ClockChanges, WhenTheClockGoesBackTheDepositOfferIsWhatRemains) {
  board.clock = TimeOfDayClockAt(board.root, Utc(2026, 10, 25, 0, 59, 1), kBerlin);
  DoorSession door;
  ASSERT_NO_FATAL_FAILURE(ExpectMinutes(Start(door, 104, Seconds(1, 40, 0), "/M=120"), 21, 25));
  AdvanceClock(board.clock, 70);
  Type(door, "1");
  const std::string offer = ReadUntil(door, ") : ");
  EXPECT_GE(NumberAfter(offer, "store a maximum of "), 16) << offer;
  EXPECT_LE(NumberAfter(offer, "store a maximum of "), 20) << offer;
  Type(door, "0\r");
  ASSERT_NO_FATAL_FAILURE(ExpectMinutes(ReadUntil(door, "Enter Option: "), 21, 25));
  Quit(door);
}

// The board's clock a little ahead of the door's: the logon time reads 2 s
// after now, which is no time used yet, not a day.
TEST_F(ClockChanges, ALogonTimeJustAheadOfTheClockIsNoTimeUsed) {
  DoorSession door;
  ASSERT_NO_FATAL_FAILURE(ExpectMinutes(Start(door, 60, Seconds(12, 0, 2)), 59, 61));
  ASSERT_NO_FATAL_FAILURE(ExpectMinutes(MenuAgain(door), 59, 61));
  Quit(door);
}

// The clock stepped after logon, back behind the logon time and then two
// hours ahead: the minutes left stay as the time passing has them.
TEST_F(ClockChanges, AStepOfTheClockAfterLogonChangesNothing) {
  DoorSession door;
  ASSERT_NO_FATAL_FAILURE(ExpectMinutes(Start(door, 60, Seconds(11, 59, 30)), 58, 60));
  AdvanceClock(board.clock, -120);
  ASSERT_NO_FATAL_FAILURE(ExpectMinutes(MenuAgain(door), 58, 60));
  AdvanceClock(board.clock, 7200);
  ASSERT_NO_FATAL_FAILURE(ExpectMinutes(MenuAgain(door), 58, 60));
  Quit(door);
}

}  // namespace
}  // namespace e2e
