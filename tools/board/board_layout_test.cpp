// The board's events as the command line gives them.
#include "board/board_layout.h"

#include <gtest/gtest.h>

#include <string>

namespace board {
namespace {

// Runs ParseEvent over a table of texts, first those it takes and then those it refuses. The taken
// ones cover the optional seconds, the default day 7 and both orders of day and mark; the refused
// ones go just past a limit, such as minute 60, or break the form.
TEST(ParseEventTest, TakesTheTimeTheDayAndTheDoneMark) {
  struct Case {
    std::string text;
    bool taken;
    int seconds;
    int day;
    bool done;
  } cases[] = {
      {"23:00", true, 23 * 3600, 7, false},
      {"01:30:15,sun,done", true, 3600 + 30 * 60 + 15, 0, true},
      {"0:05,done,sat", true, 5 * 60, 6, true},
      {"12:00,daily", true, 12 * 3600, 7, false},
      {"25:00", false, 0, 0, false},
      {"12:60", false, 0, 0, false},
      {"12:00:60", false, 0, 0, false},
      {"12", false, 0, 0, false},
      {"123:00", false, 0, 0, false},
      {"1:2:3:4", false, 0, 0, false},
      {"12:00,sun,mon", false, 0, 0, false},  // one day only
      {"12:00,done,done", false, 0, 0, false},
      {"12:00,fri,", false, 0, 0, false},
      {"12:00,friday", false, 0, 0, false},
      {"", false, 0, 0, false},
  };
  for (const Case& c : cases) {
    BoardEvent event;
    EXPECT_EQ(ParseEvent(c.text, event), c.taken) << c.text;
    // A refused text has no event to compare, so the zeros in its row are only fillers.
    if (!c.taken) continue;
    EXPECT_EQ(event.seconds, c.seconds) << c.text;
    EXPECT_EQ(event.day, c.day) << c.text;
    EXPECT_EQ(event.doneToday, c.done) << c.text;
  }
}

}  // namespace
}  // namespace board
