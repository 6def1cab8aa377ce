/*
 * Runs the error report, its alarm and the library's start-up step against the platform's test
 * doubles, and compares the screen bytes, attributes, tones, clock and exit code. Ending the
 * program arrives here as a thrown pt::ProgramEnded, which Report catches and turns into an exit
 * code. Console output and tones pile up until they are taken, so tests take them once beforehand
 * to drop what came earlier. InitRecordLibrary has to run before a report whose restored attribute
 * is checked.
 */
#include "recbuf/library_report.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/testing.h"

namespace {

namespace pt = platform::testing;

const std::string kFrame = "------- An Unexpected IOError Has Occurred -------";

// Reports `status` with `context`; gives the exit code and the screen's
// bytes.
int Report(int32_t status, const std::string& context, std::string& shown) {
  RecordFile file(9);
  file.status = status;
  pt::TakeConsoleOutput();
  // Stays -1 if the report returns, which matches no expected exit code.
  int code = -1;
  try {
    ReportRecordFileError(context, file);
    ADD_FAILURE() << "the report returned for " << status;
  } catch (const pt::ProgramEnded& ended) {
    // Only the low byte is kept, as in a DOS exit code: -255 & 0xFF is 1.
    code = ended.code & 0xFF;
  }
  shown = pt::TakeConsoleOutput();
  return code;
}

TEST(LibraryReport, ASuccessfulStepReportsNothing) {
  RecordFile file(9);
  // The constructor sets -255 when no record fits in memory, and the report would then end the
  // program.
  ASSERT_EQ(file.status, 0);
  pt::TakeConsoleOutput();
  ReportRecordFileError("Attempted to Open X", file);
  EXPECT_EQ(pt::TakeConsoleOutput(), "");
  EXPECT_TRUE(pt::TakeTones().empty());
}

TEST(LibraryReport, TheFramedReportCentredOnFiftyColumns) {
  InitRecordLibrary();
  std::string shown;
  const uint64_t start = platform::MonotonicMs();
  // The context has 36 characters, so (50 - 36) / 2 = 7 blanks precede it; the error text has 18,
  // so 16 do.
  EXPECT_EQ(Report(2, "Attempted to Open C:\\SF\\SFEVENTS.DAT", shown), 2);
  EXPECT_EQ(shown, "\r\n" + kFrame + "\r\n\r\n" +
                       "       Attempted to Open C:\\SF\\SFEVENTS.DAT\r\n" +
                       "                (2) File not found\r\n" +
                       "\r\n" + kFrame + "\r\n\r\n");
  // Exact because only the closing delay moves this clock; the tones add nothing.
  EXPECT_EQ(platform::MonotonicMs() - start, 500u);
  // The frame lines in high intensity, the rest in the start-up attribute.
  EXPECT_EQ(platform::ReadCell(1, 2).attribute, 0x0F);
  // The frame line is 50 characters wide, so this is its last cell. The cells checked below in
  // rows 4 and 5 are the first after the 7 and 16 centring blanks.
  EXPECT_EQ(platform::ReadCell(50, 2).attribute, 0x0F);
  EXPECT_EQ(platform::ReadCell(8, 4).attribute, 0x07);
  EXPECT_EQ(platform::ReadCell(17, 5).attribute, 0x07);
  EXPECT_EQ(platform::ReadCell(1, 7).attribute, 0x0F);
  EXPECT_EQ(platform::TextAttribute(), 0x07);
}

TEST(LibraryReport, ContextsAndCodes) {
  struct Row {
    int32_t status;
    std::string context;
    std::string contextLine;
    std::string errorLine;
    int exitCode;
  };
  const std::string long60(60, 'c');
  // The text for -255 ends in a blank that is written but not measured: 44 characters give 3
  // blanks, where 45 would give 2. The 60-character context exceeds the width and gets none.
  const std::vector<Row> rows = {
      {-255, "Read", std::string(23, ' ') + "Read",
       "   (-255) Unknown error occurred - save number! ", 1},
      {2, long60, long60, "                (2) File not found", 2},
      {2, "   padded   ", std::string(22, ' ') + "   padded   ", "                (2) File not found", 2},
      {162, "x", std::string(24, ' ') + "x", "", 162},
  };
  for (const Row& row : rows) {
    std::string shown;
    EXPECT_EQ(Report(row.status, row.context, shown), row.exitCode) << row.status;
    const std::string head = "\r\n" + kFrame + "\r\n\r\n" + row.contextLine + "\r\n";
    EXPECT_EQ(shown.substr(0, head.size()), head) << row.status;
    // An empty errorLine leaves the error text unchecked; the row for 162 tests just the context
    // line and the exit code.
    if (!row.errorLine.empty()) {
      EXPECT_NE(shown.find("\r\n" + row.errorLine + "\r\n"), std::string::npos) << shown;
    }
  }
}

TEST(LibraryErrorText, CodeAndText) {
  EXPECT_EQ(LibraryErrorText(2), "(2) File not found");
  EXPECT_EQ(LibraryErrorText(-255), "(-255) Unknown error occurred - save number! ");
  EXPECT_EQ(LibraryErrorText(65536 + 2), "(65538) File not found");  // low 16 bits
  EXPECT_EQ(LibraryErrorText(123456).substr(0, 8), "(12345) ");   // at most 5 characters
  EXPECT_EQ(LibraryErrorText(-100000).substr(0, 8), "(-1000) ");
}

TEST(LibraryReport, TheAlarmSweepsThreeTimes) {
  pt::TakeTones();
  SoundLibraryAlarm();
  const std::vector<pt::Tone> tones = pt::TakeTones();
  // Three rounds of four sweeps, each 3520 - 1760 + 1 = 1761 tones long.
  ASSERT_EQ(tones.size(), 3u * 4u * 1761u);
  EXPECT_EQ(tones.front().hertz, 1760);
  EXPECT_EQ(tones[1760].hertz, 3520);
  // The turning tone sounds twice, as the last of the upward sweep (index 1760) and the first of
  // the downward one (1761).
  EXPECT_EQ(tones[1761].hertz, 3520);
  EXPECT_EQ(tones[2 * 1761 - 1].hertz, 1760);
  EXPECT_EQ(tones.back().hertz, 1760);
}

// The query word as the library keeps it: scrambled with its key.
std::string HiddenWord() {
  const uint8_t scrambled[4] = {0x1D, 0x04, 0x11, 0x04};
  const uint8_t key[3] = {0x56, 0x52, 0x54};
  std::string word;
  // The key has three bytes, so the fourth byte takes key[0] again.
  for (int i = 0; i < 4; ++i) word.push_back(static_cast<char>(scrambled[i] ^ key[i % 3]));
  return word;
}

TEST(LibraryStart, AnswersOnlyTheHiddenWord) {
  const std::string word = HiddenWord();
  std::string lower = word;
  for (char& c : lower) c = static_cast<char>(c | 0x20);
  struct Row {
    std::string tail;
    bool answers;
  };
  // The word must come first, after blanks or control characters, and end at one of them or at the
  // end of the tail. The comparison is exact, so changed case or one more letter gets no answer.
  const std::vector<Row> rows = {
      {" " + word, true},
      {" " + word + " /NOLOG", true},
      {"\t " + word + "\t/X", true},
      {" " + lower, false},
      {" " + word + "X", false},
      {" /NOLOG " + word, false},
      {"", false},
  };
  for (const Row& row : rows) {
    pt::SetCommandTail(row.tail);
    pt::TakeConsoleOutput();
    InitRecordLibrary();
    EXPECT_EQ(pt::TakeConsoleOutput(), row.answers ? "K_IO version 1.0\r\n" : "") << row.tail;
  }
}

}  // namespace
