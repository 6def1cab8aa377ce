/*
 * The tests drive the console calls and check three results of output: the bytes recorded, the
 * cells of the screen and the cursor with its attribute. Keys come from the testing hooks or as
 * raw terminal bytes, and time is a test clock that waiting calls move forward, so exact
 * milliseconds can be expected. All this state is shared between calls. TakeConsoleOutput and
 * TakeTones hand over what was recorded and leave the record empty, and testing::Reset clears the
 * state between table cases.
 */
#include "platform/console.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/console/keyboard.h"
#include "platform/testing.h"

namespace platform {
namespace {

// Reads characters without attributes and cuts trailing blanks, so a blank row gives an empty
// string.
std::string RowText(int row) {
  std::string text;
  for (int column = 1; column <= kScreenColumns; ++column) text += static_cast<char>(ReadCell(column, row).character);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

TEST(Console, WrittenBytesAreKeptForTheTestAndFollowedByTheCells) {
  const std::string bytes = "Hello\r\n\x1b[1;33;44mWorld\x1b[0m!\a";
  ConsoleWrite(bytes);
  EXPECT_EQ(testing::TakeConsoleOutput(), bytes);
  EXPECT_EQ(testing::TakeConsoleOutput(), "");
  EXPECT_EQ(RowText(1), "Hello");
  EXPECT_EQ(RowText(2), "World!");
  // Yellow (33) is colour 6, bold adds 8 to make 0eh, and blue (44) puts 1 in the high half: 1eh.
  EXPECT_EQ(ReadCell(1, 2).attribute, 0x1e);
  EXPECT_EQ(ReadCell(6, 2).attribute, 0x07);
  // World! fills columns 1 to 6; the bell after it takes no cell and does not move the cursor.
  EXPECT_EQ(CursorColumn(), 7);
  EXPECT_EQ(CursorRow(), 2);
  EXPECT_EQ(TextAttribute(), 7);
}

// The same bytes through CON and through the standard output: CON carries
// out the sequences and the tab, the standard output shows each byte as a
// cell and leaves the rest of the screen alone. Both keep the bytes as
// they stand.
TEST(Console, TheStandardOutputShowsEscapesAndTabsAsCells) {
  const std::string bytes = "\x1b[2J\x1b[31m\tX";
  struct Case {
    const char* what;
    void (*write)(std::string_view);
    std::string row5;  // "kept" stood there before
    int textRow;       // where the text ends up, and what it shows
    std::string text;
    int column;
    uint8_t attribute;
  };
  // CON clears the screen and homes the cursor, the tab goes to column 9, and X there leaves the
  // cursor at 10. The standard output shows 4 + 5 + 1 + 1 = 11 bytes as cells, which leaves it at
  // 12.
  const Case cases[] = {
      {"CON", ConsoleWrite, "", 1, "        X", 10, 0x04},
      {"standard output", StandardOutputWrite, "kept", 10, bytes, 12, 0x07},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::Reset();
    MoveCursor(1, 5);
    ConsoleWrite("kept");
    MoveCursor(1, 10);
    // Discards the bytes of the preparation, so that the next take holds just those of the case.
    testing::TakeConsoleOutput();
    c.write(bytes);
    EXPECT_EQ(testing::TakeConsoleOutput(), bytes);
    EXPECT_EQ(RowText(5), c.row5);
    EXPECT_EQ(RowText(c.textRow), c.text);
    EXPECT_EQ(CursorColumn(), c.column);
    EXPECT_EQ(CursorRow(), c.textRow);
    EXPECT_EQ(TextAttribute(), c.attribute);
  }
}

TEST(Console, DirectCellsLeaveTheCursorAndIgnoreWhatIsOffTheScreen) {
  // The bottom right corner is a valid cell, and writing it directly must not scroll the screen.
  WriteCell(80, 25, Cell{'z', 0x1e});
  WriteCell(81, 1, Cell{'x', 0x1e});
  WriteCell(0, 1, Cell{'x', 0x1e});
  WriteCell(1, 26, Cell{'x', 0x1e});
  EXPECT_EQ(ReadCell(80, 25).character, 'z');
  EXPECT_EQ(ReadCell(80, 25).attribute, 0x1e);
  EXPECT_EQ(CursorColumn(), 1);
  EXPECT_EQ(CursorRow(), 1);
  // Reading outside the screen gives a blank with attribute 7, not a neighbouring cell or the x
  // written above.
  for (const auto& [column, row] : std::vector<std::pair<int, int>>{{0, 1}, {81, 1}, {1, 0}, {1, 26}}) {
    EXPECT_EQ(ReadCell(column, row).character, ' ');
    EXPECT_EQ(ReadCell(column, row).attribute, 7);
  }
  EXPECT_EQ(testing::TakeConsoleOutput(), "");  // direct writes are no output
}

TEST(Console, OutputUsesTheTextAttributeSetAndTheCursorMoved) {
  SetTextAttribute(0x0f);
  // From column 79, a and b fill the row and c wraps to column 1 of row 4.
  MoveCursor(79, 3);
  ConsoleWrite("abc");
  EXPECT_EQ(ReadCell(79, 3).attribute, 0x0f);
  EXPECT_EQ(ReadCell(80, 3).character, 'b');
  EXPECT_EQ(ReadCell(1, 4).character, 'c');
  // Positions off the screen are clamped for each axis: 100 becomes 80 and -5 becomes 1.
  MoveCursor(100, -5);
  EXPECT_EQ(CursorColumn(), 80);
  EXPECT_EQ(CursorRow(), 1);
  EXPECT_EQ(VideoMode(), 3);
}

TEST(Console, KeysComeInTheOrderPushed) {
  EXPECT_FALSE(KeyWaiting());
  testing::PushKey(0, 0x69);
  testing::PushKeys("a\r");
  testing::PushLine("Q");
  EXPECT_TRUE(KeyWaiting());
  // A key is the scan code in the high byte and the character in the low one; an extended key has
  // character 0.
  EXPECT_EQ(ReadKey(), 0x6900);
  EXPECT_EQ(ReadKey(), 0x1e61);
  EXPECT_EQ(ReadKey(), 0x1c0d);
  // PushLine adds the Enter itself: Q arrives as 1051h and is followed by 1c0dh.
  EXPECT_EQ(ReadKey(), 0x1051);
  EXPECT_EQ(ReadKey(), 0x1c0d);
  EXPECT_FALSE(KeyWaiting());
  testing::PushKeys("xyz");
  FlushKeyboard();
  EXPECT_FALSE(KeyWaiting());
}

TEST(Console, ReadKeyWaitsInTheIdleWaitForAKey) {
  // The key does not exist until the clock reaches 5000, so ReadKey has to move the clock itself
  // while it waits.
  testing::AtMs(5000, [](void*) { testing::PushKeys("k"); }, nullptr);
  EXPECT_EQ(ReadKey(), 0x256b);
  EXPECT_EQ(MonotonicMs(), 5000u);
}

TEST(Console, ReadLineEditsAndEchoes) {
  struct Case {
    std::string typed;
    std::string line;
    std::string echo;
  };
  // A backspace echoes as back, blank, back to wipe the cell; on an empty line it echoes nothing.
  const std::vector<Case> cases = {
      {"abc\r", "abc", "abc\r\n"},
      {"ab\bc\r", "ac", "ab\b \bc\r\n"},
      {"\b\bx\r", "x", "x\r\n"},
      {"line\r\nnext", "line", "line\r\n"},  // CR LF ends one line
      {"typed", "typed", "typed"},            // the end of input, no Enter
      {"", "", ""},
  };
  for (const Case& c : cases) {
    // Keys left by one case, such as those after the first Enter, must not reach the next.
    testing::Reset();
    testing::PushKeys(c.typed);
    EXPECT_EQ(ReadLine(), c.line) << c.typed;
    EXPECT_EQ(testing::TakeConsoleOutput(), c.echo) << c.typed;
  }
  EXPECT_EQ(MonotonicMs(), 0u);  // nothing waited
}

TEST(Console, ReadLineLeavesTheRestForTheNextRead) {
  testing::PushLine("first");
  testing::PushLine("second");
  EXPECT_EQ(ReadLine(), "first");
  EXPECT_EQ(ReadLine(), "second");
  // With no input left the result is an empty string, the same as for a blank line.
  EXPECT_EQ(ReadLine(), "");
}

TEST(Console, ALoneEscapeFromTheTerminalArrivesAfter50ms) {
  console::FeedTerminalBytes("\x1b");
  // The ESC could still begin a sequence, so no key is reported before the 50 ms are over.
  EXPECT_FALSE(KeyWaiting());
  EXPECT_EQ(ReadKey(), 0x011b);
  EXPECT_EQ(MonotonicMs(), 50u);
  // Both forms of Alt-F2 are complete, so they come without a wait and the clock stays at 50.
  console::FeedTerminalBytes("\x1b[1;3Q\x1b\x1bOQ");
  EXPECT_EQ(ReadKey(), 0x6900);
  EXPECT_EQ(ReadKey(), 0x6900);
  EXPECT_EQ(MonotonicMs(), 50u);
}

TEST(Console, TheSpeakerRecordsEachToneWithItsDuration) {
  Sound(1000);
  testing::AdvanceMs(200);
  Sound(500);  // a new tone ends the one before
  DelayMs(100);
  NoSound();
  // A second NoSound finds no tone sounding and must not add a record.
  NoSound();
  const std::vector<testing::Tone> tones = testing::TakeTones();
  ASSERT_EQ(tones.size(), 2u);
  EXPECT_EQ(tones[0].hertz, 1000);
  EXPECT_EQ(tones[0].durationMs, 200u);
  EXPECT_EQ(tones[1].hertz, 500);
  EXPECT_EQ(tones[1].durationMs, 100u);
  Sound(50);
  NoSound();
  const std::vector<testing::Tone> click = testing::TakeTones();
  ASSERT_EQ(click.size(), 1u);
  EXPECT_EQ(click[0].hertz, 50);
  // A tone stopped at once is still recorded, with a duration of 0.
  EXPECT_EQ(click[0].durationMs, 0u);
}

TEST(Console, ResetGivesABlankScreenAndAnEmptyKeyboard) {
  // Leaves a changed attribute, a moved cursor and a saved position behind for Reset to clear.
  ConsoleWrite("\x1b[44mtext\x1b[5;5H\x1b[s");
  WriteCell(10, 10, Cell{'q', 0x70});
  SetCursorShape(0x20, 0);
  testing::PushKeys("abc");
  Sound(440);
  testing::Reset();
  EXPECT_EQ(ReadCell(1, 1).character, ' ');
  EXPECT_EQ(ReadCell(10, 10).attribute, 7);
  EXPECT_EQ(CursorColumn(), 1);
  EXPECT_EQ(CursorRow(), 1);
  EXPECT_EQ(TextAttribute(), 7);
  EXPECT_FALSE(KeyWaiting());
  EXPECT_EQ(testing::TakeConsoleOutput(), "");
  // Had the tone outlived Reset, ending it here would put it on record.
  NoSound();
  EXPECT_TRUE(testing::TakeTones().empty());
  ConsoleWrite("\x1b[u!");  // the saved position is gone too
  EXPECT_EQ(ReadCell(1, 1).character, '!');
}

}  // namespace
}  // namespace platform
