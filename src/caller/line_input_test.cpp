// EchoKey's bytes and InputLine's editing: backspace, the length limit,
// the default on Enter, keys taken unfiltered.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "caller/caller_test_fixture.h"

namespace {

using LineInputTest = CallerTest;

TEST_F(LineInputTest, EchoKeySendsTheSameBytesToCallerAndScreen) {
  struct Row {
    uint8_t ch;
    std::string bytes;
  };
  const Row rows[] = {
      {13, "\n\r"},
      {8, "\b \b"},
      {'7', "7"},
      {' ', " "},
      {187, "\xBB"},
  };
  OpenLine();
  for (const Row& row : rows) {
    SCOPED_TRACE(int{row.ch});
    EchoKey(row.ch);
    platform::DelayMs(10);
    EXPECT_EQ(Sent(), row.bytes);
    EXPECT_EQ(Screen(), row.bytes);
  }
}

TEST_F(LineInputTest, EditsTheAnswerUntilEnter) {
  struct Row {
    const char* what;
    std::string local;   // local keys, taken first
    std::string caller;  // bytes from the caller
    std::string answer;
    std::string shown;   // what the caller and the screen get
  };
  const Row rows[] = {
      {"typed digits", "", "12\r", "12", "12\n\r"},
      {"Enter alone gives the default", "", "\r", "25", "25\n\r"},
      {"backspace takes back a character", "", "1\b2\r", "2", "1\b \b2\n\r"},
      {"backspace on an empty answer shows nothing", "", "\b\b3\r", "3", "3\n\r"},
      {"all taken back gives the default", "", "4\b\r", "25", "4\b \b25\n\r"},
      {"an eleventh character is neither kept nor echoed", "", "12345678901\r", "1234567890",
       "1234567890\n\r"},
      {"backspace still works at the limit", "", "12345678901\b9\r", "1234567899",
       "1234567890\b \b9\n\r"},
      {"a line feed never arrives", "", "1\n2\r", "12", "12\n\r"},
      {"control characters are taken", "", "\x01\r", "\x01", "\x01\n\r"},
      {"local keys are taken too", "5", "\r", "5", "5\n\r"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Restart();
    OpenLine();
    line::PushKeys(row.local);
    CallerSends(row.caller);
    std::string answer;
    InputLine(answer, 10, "25");
    platform::DelayMs(10);
    EXPECT_EQ(answer, row.answer);
    EXPECT_EQ(Sent(), row.shown);
    EXPECT_EQ(Screen(), row.shown);
  }
}

// What the caller types is echoed on the local screen one cell per byte:
// an escape sequence or a tab from the caller neither erases nor moves
// anything there, and the caller gets the bytes back as typed.
TEST_F(LineInputTest, TypedEscapesAndTabsAreEchoedAsCells) {
  struct Row {
    const char* what;
    std::string typed;
  };
  const Row rows[] = {
      {"erase the screen", "\x1b[2J"},
      {"erase the line", "\x1b[K"},
      {"move the cursor home", "\x1b[H"},
      {"colours", "\x1b[1;5;31m"},
      {"a tab", "\t"},
      {"save and restore", "\x1b[s\x1b[u"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Restart();
    OpenLine();
    ShowPromptBelowAKeptLine("Amount (0-25): ");
    const std::string typed = row.typed + "7";
    CallerSends(typed + "\r");
    std::string answer;
    InputLine(answer, 10, "25");
    platform::DelayMs(10);
    EXPECT_EQ(answer, typed);
    EXPECT_EQ(Sent(), typed + "\n\r");
    EXPECT_EQ(Screen(), typed + "\n\r");
    EXPECT_EQ(ScreenRow(5), "kept");
    EXPECT_EQ(ScreenRow(12), "Amount (0-25): " + typed);
    EXPECT_EQ(platform::TextAttribute(), 7);
    EXPECT_EQ(platform::CursorRow(), 13);
    EXPECT_EQ(platform::CursorColumn(), 1);
  }
}

TEST_F(LineInputTest, TakesExtendedLocalKeysAsTheirCodes) {
  OpenLine();
  line::PushKey(0, 0x3B);  // F1
  line::PushKeys("\r");
  std::string answer;
  InputLine(answer, 10, "0");
  EXPECT_EQ(answer, "\xBB");
}

TEST_F(LineInputTest, ShowsAGivenAnswerFirstAndEditsIt) {
  OpenLine();
  CallerSends("\b5\r");
  std::string answer = "12";
  InputLine(answer, 10, "0");
  EXPECT_EQ(answer, "15");
  EXPECT_EQ(Sent(), "12\b \b5\n\r");
}

}  // namespace
