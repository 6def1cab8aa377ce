// The main menu: its text, the keys it takes, and the window warning.
#include "door/main_menu.h"

#include <gtest/gtest.h>

#include <string>

#include "door/door_board_test_fixture.h"
#include "platform/clock.h"
#include "platform/testing.h"

namespace {

namespace pt = platform::testing;

// Runs ShowMainMenu alone on the board fixture, with keys that arrive by timer.
class MainMenuTest : public DoorBoardTest {
 protected:
  // The menu with `keys` typed once it waits; gives its answer.
  char MenuWith(const std::string& keys) {
    // The timed action holds a pointer to this string, so it is kept in the fixture and not in a
    // local.
    keys_ = keys;
    // The delay of a second lets the options go out in full; keys already waiting would cut them
    // short.
    pt::AtMs(platform::MonotonicMs() + 1000, PushKeysAction, &keys_);
    return ShowMainMenu();
  }
  std::string keys_;
};

TEST_F(MainMenuTest, ShowsBalanceTimeAndOptions) {
  CurrentAccount.Balance = 17;
  EXPECT_EQ(MenuWith("1"), '1');
  EXPECT_EQ(pt::TakeConsoleOutput(), std::string("\r\n") +
                                         "Jane Caller has 17 minutes saved in the bank...\r\n"
                                         "You have 100 minutes left\r\n" +
                                         kMenuOptions + "Enter Option: 1\r\n\r\n\r\n");
}

// L needs level 999 exactly: 998 and 1000 both drop it and take the next key. In the last case the
// literal is split after \x1b because the 3 would otherwise be read as another hex digit.
TEST_F(MainMenuTest, TakesOnlyItsKeys) {
  struct Case {
    const char* keys;
    int32_t level;
    char choice;
  } cases[] = {
      {"q", 10, 'Q'},   {"Q", 10, 'Q'},   {"2", 10, '2'},   {"\r", 10, '\r'},
      {"l", 999, 'L'},  {"L", 999, 'L'},  {"l1", 998, '1'}, {"L2", 1000, '2'},
      {"x 0\n\x1b" "3q", 999, 'Q'},
  };
  for (const Case& c : cases) {
    DoorInfo.securityLevel = c.level;
    EXPECT_EQ(MenuWith(c.keys), c.choice) << c.keys;
    const std::string out = pt::TakeConsoleOutput();
    const std::string echo = std::string("Enter Option: ") + c.choice + "\r\n\r\n\r\n";
    ASSERT_GE(out.size(), echo.size());
    // The echo must follow the prompt directly, which shows that the dropped keys left nothing on
    // the screen.
    EXPECT_EQ(out.substr(out.size() - echo.size()), echo) << c.keys;
  }
}

// The order matters as much as the text: line end, warning, balance, time left, options.
TEST_F(MainMenuTest, TheWindowWarningComesBeforeTheBalance) {
  CommandLine += " /F=13 /T=13";
  pt::SetTime(12, 30, 0);
  MenuWith("q");
  EXPECT_EQ(pt::TakeConsoleOutput(), std::string("\r\n") +
                                         "It is currently 12:30:00 p.m.\r\n"
                                         "You are unable to withdraw time now...\r\n"
                                         "This bank does not allow withdrawls from 12:00PM to 12:59PM\r\n\r\n"
                                         "Jane Caller has 0 minutes saved in the bank...\r\n"
                                         "You have 100 minutes left\r\n" +
                                         kMenuOptions + "Enter Option: Q\r\n\r\n\r\n");
}

// The 41 characters are 2 for the first line end, 34 of text, the bell, 2 for its line end and the
// "Ja" of the balance line. So the error is followed by the balance at once, without the
// explanation of a band.
TEST_F(MainMenuTest, AHalfGivenWindowWarnsOnEveryShowing) {
  CommandLine += " /T=4";
  for (int i = 0; i < 2; ++i) {
    MenuWith("q");
    EXPECT_EQ(pt::TakeConsoleOutput().substr(0, 41), "\r\nAN ERROR OCCURRED IN THE PARM LIST\a\r\nJa");
  }
}

// The key waits before the menu starts, so each of the five interruptible texts is reduced to a
// colour reset. The key itself is not lost and becomes the answer.
TEST_F(MainMenuTest, AKeyTypedAheadCutsTheOptionsShort) {
  pt::PushKeys("1");
  EXPECT_EQ(ShowMainMenu(), '1');
  EXPECT_EQ(pt::TakeConsoleOutput(), "\r\n"
                                     "Jane Caller has 0 minutes saved in the bank...\r\n"
                                     "You have 100 minutes left\r\n"
                                     "\x1b[0m\x1b[0m\x1b[0m\x1b[0m\x1b[0m"
                                     "Enter Option: 1\r\n\r\n\r\n");
}

}  // namespace
