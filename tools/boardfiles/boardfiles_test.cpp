// The builders read back: door file lines, line 16, node records and the
// 6-byte real.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "boardfiles/board_records.h"
#include "boardfiles/door_file.h"

namespace boardfiles {
namespace {

TEST(DoorFile, ThirtyTwoLinesEachWithCrLf) {
  CallerValues values;
  values.extraSeconds = -60;
  values.dteLocked = true;
  std::string text = DoorFileText(values);
  std::vector<std::string> lines = SplitDoorLines(text);
  ASSERT_EQ(lines.size(), 32u);
  EXPECT_EQ(lines[15], "-60");
  EXPECT_EQ(lines[18], "TRUE");
  EXPECT_EQ(lines[31], "Lakeview, OH");
  EXPECT_EQ(text.substr(0, 10), "0\r\nSysop\r\n");
}

TEST(DoorFile, SplitFollowsTheDoorsLineRules) {
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  };
  // A lone LF stays inside its line, and an unfinished line after byte 26 is dropped. The literal
  // is split after \x1a because the hex escape would otherwise take in the b as another digit.
  const Case cases[] = {
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\rb", {"a", "b"}},
      {"a\nb\r\n", {"a\nb"}},
      {"a\r\n\x1a" "b\r\n", {"a"}},
      {"\r\n\r\n", {"", ""}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitDoorLines(c.text), c.lines);
}

TEST(DoorFile, ExtraSecondsReadsLineSixteen) {
  struct Case {
    std::string line16;
    bool ok;
    int64_t seconds;
  };
  // Blanks are accepted before the number only, so "12 " fails, and a sign needs at least one
  // digit after it.
  const Case cases[] = {{"600", true, 600},  {" -900", true, -900}, {"+5", true, 5},
                        {"", false, 0},      {"12 ", false, 0},     {"$10", false, 0},
                        {"-", false, 0}};
  for (const Case& c : cases) {
    std::vector<std::string> lines = DoorFileLines(CallerValues{});
    lines[15] = c.line16;
    int64_t seconds = 0;
    EXPECT_EQ(ExtraSecondsOf(DoorFileText(lines), seconds), c.ok) << c.line16;
    // The number is compared only on success, because a refused line leaves the output untouched.
    if (c.ok) {
      EXPECT_EQ(seconds, c.seconds) << c.line16;
    }
  }
  int64_t seconds = 0;
  EXPECT_FALSE(ExtraSecondsOf("1\r\n2\r\n", seconds));
}

TEST(BoardRecords, NodeRecordHoldsTheSystemDirectoryAtOffset18) {
  std::string record = NodeRecord("C:\\SF\\");
  ASSERT_EQ(record.size(), kNodeRecordSize);
  EXPECT_EQ(record[18], 6);
  EXPECT_EQ(record.substr(19, 6), "C:\\SF\\");
  // The length byte is at 18 and the six characters fill 19 to 24, so everything from 25 on must
  // be zero.
  EXPECT_EQ(record.find_first_not_of('\0', 25), std::string::npos);
  EXPECT_EQ(SystemRecord().size(), kSystemRecordSize);
}

TEST(BoardRecords, EventRecordLayout) {
  std::string record = EventRecord(2, 0, ClockSeconds(1, 0), 7);
  // The explicit length 9 keeps the zero bytes inside the literal. The time is 3600 seconds: 0x8c
  // is 140 and 0x61 is 97, giving (1 + 97/128) * 2^11.
  EXPECT_EQ(record, std::string("\x02\x00\x8c\x00\x00\x00\x00\x61\x07", 9));
}

TEST(BoardRecords, Real48RoundTrips) {
  for (double value : {1.0, -1.0, 0.5, 3600.0, 86399.0, 3599.5, -12345.625}) {
    EXPECT_EQ(FromReal48(ToReal48(value)), value) << value;  // exact in 40 bits
  }
  for (double value : {1e-30, 1e30, 0.1, -86399.99}) {
    // Rounding is off by at most half a unit of the 39-bit fraction, which is 2^-40 of the value's
    // power of two and so within 2^-40 of the value.
    EXPECT_NEAR(FromReal48(ToReal48(value)), value, std::fabs(value) * 0x1p-40) << value;
  }
  EXPECT_EQ(FromReal48(ToReal48(0)), 0);
  EXPECT_EQ(ToReal48(1e-60)[0], 0);     // too small: 0
  EXPECT_EQ(ToReal48(1e60)[0], 255);    // too large: the largest
  // Clamping to the largest magnitude must keep the sign bit.
  EXPECT_EQ(ToReal48(-1e60)[5] & 0x80, 0x80);
}

}  // namespace
}  // namespace boardfiles
