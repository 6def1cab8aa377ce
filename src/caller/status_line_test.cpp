// The status block: its three rows byte for byte, kept current while
// WaitKey waits, and absent in local mode or without a label.
#include <gtest/gtest.h>

#include <string>

#include "caller/caller_test_fixture.h"
#include "util/strings.h"

namespace {

using StatusLineTest = CallerTest;

std::string Row(int row) {
  std::string text;
  for (int column = 1; column <= platform::kScreenColumns; ++column) {
    text.push_back(static_cast<char>(platform::ReadCell(column, row).character));
  }
  return text;
}

bool RowHasAttribute(int row, uint8_t attribute) {
  for (int column = 1; column <= platform::kScreenColumns; ++column) {
    if (platform::ReadCell(column, row).attribute != attribute) return false;
  }
  return true;
}

std::string Centred(const std::string& text) {
  const size_t left = (80 - text.size()) / 2;
  return std::string(left, ' ') + text + std::string(80 - left - text.size(), ' ');
}

TEST_F(StatusLineTest, DrawsThreeYellowOnBlueRowsWithoutMovingTheCursor) {
  OpenLine();
  StatusLabel = " JOHN DOE ";
  StatusTitle = "VORTAN Time Bank";
  DoorInfo.minutesThisCall = 42;
  platform::MoveCursor(5, 20);
  StatusLine();
  EXPECT_EQ(Row(1), Centred(" JOHN DOE  has 43 minutes left "));
  EXPECT_EQ(Row(2), Centred("VORTAN Time Bank"));
  EXPECT_EQ(Row(3), std::string(80, static_cast<char>(205)));
  for (int row = 1; row <= 3; ++row) EXPECT_TRUE(RowHasAttribute(row, 0x1E)) << row;
  EXPECT_EQ(platform::CursorColumn(), 5);
  EXPECT_EQ(platform::CursorRow(), 20);
  EXPECT_EQ(Screen(), "");
  EXPECT_EQ(Sent(), "");
}

TEST_F(StatusLineTest, NothingIsDrawnWithoutALabelOrInLocalMode) {
  StatusTitle = "VORTAN Time Bank";
  OpenLine();
  StatusLine();
  EXPECT_EQ(Row(2), std::string(80, ' '));
  Restart();
  GoLocal();
  StatusLabel = " JOHN DOE ";
  line::LineSetDcd(1, false);  // no carrier test either
  StatusLine();
  EXPECT_EQ(Row(1), std::string(80, ' '));
  EXPECT_TRUE(RowHasAttribute(1, 7));
}

// While WaitKey sleeps, the block still changes at the second the minutes
// do: 125 s left shows 3 minutes until 6 s later, 2 from then on.
TEST_F(StatusLineTest, WaitKeyKeepsTheMinutesCurrent) {
  OpenLine();
  StatusLabel = " JOHN DOE ";
  LeaveSeconds(125);
  At(5990, [] { EXPECT_EQ(Row(1), Centred(" JOHN DOE  has 3 minutes left ")); });
  At(6010, [] { EXPECT_EQ(Row(1), Centred(" JOHN DOE  has 2 minutes left ")); });
  At(66010, [] { EXPECT_EQ(Row(1), Centred(" JOHN DOE  has 1 minutes left ")); });
  At(70000, [] { line::LineSend(1, "1"); });
  EXPECT_EQ(WaitKey(), '1');
}

}  // namespace
