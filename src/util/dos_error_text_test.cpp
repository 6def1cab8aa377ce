/*
 * Checks the texts of the result codes, the taking of a pending result, the failure report and the
 * error tone. A test leaves a code with SetIOResult, calls the function under test and then looks
 * at its outputs or at what the platform's test helpers recorded, such as console output and
 * tones. The end of the program arrives as an exception, so the test process lives on. The pending
 * result outlasts a single test, so the fixture empties it first.
 */
#include "util/dos_error_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/dos_codes.h"
#include "platform/testing.h"
#include "util/io_result.h"

namespace {

using platform::testing::Tone;

class ErrorTextTest : public ::testing::Test {
 protected:
  // A code left by an earlier test would win over the one a test sets, because SetIOResult keeps
  // the first. The last-failure flag is not reset here; tests that read it call LastIOError or
  // IOFailed beforehand.
  void SetUp() override { TakeIOResult(); }
};

// The cases sit mostly on both sides of an edge, where an entry out of place would show: 36 and
// 37, 49 and 50, 88 and 89, 106 and 107, 243 and 244. 256 and 65535 check that a large code is not
// cut down to its low byte, which would make 256 read as 0.
TEST_F(ErrorTextTest, TableSpotChecks) {
  // Spelled out here again, as the constants in the code under test are local to its file; a
  // change there must be made here too.
  const std::string unknown = "Unknown error occurred - save number! ";
  const std::string reserved = "Reserved error code";
  const std::pair<uint16_t, std::string> cases[] = {
      {0, "0: No Error Occurred"},
      {1, "1: Function number invalid"},
      {2, "2: File not found"},
      {5, "5: Access denied"},
      {14, "14: Unknown unit"},
      {20, "20: Unknow unit"},
      {31, "31: General Failure!"},
      {36, "36: Sharing buffer exceeded"},
      {37, "37: " + reserved},
      {40, "40: " + reserved},
      {49, "49: " + reserved},
      {50, "50: Unsupported Network Request"},
      {67, "67: Network name not found"},
      {72, "72: Print or disk redirection paused"},
      {73, "73: " + reserved},
      {79, "79: " + reserved},
      {80, "80: File already exists"},
      {81, "81: " + reserved},
      {83, "83: Fail on Int 24H (critical error)"},
      {87, "87: Inavlid parameter"},
      {88, "88: Net write fault"},
      {89, "89: " + unknown},
      {90, "90: " + unknown},
      {99, "99: " + unknown},
      {100, "100: Disk Read Error"},
      {101, "101: Disk Write Error"},
      {106, "106: Invalid Numeric Format"},
      {107, "107: " + unknown},
      {143, "143: " + unknown},
      {144, "144: Record length mismatch"},
      {145, "145: Seek beyond end-of-file"},
      {146, "146: " + unknown},
      {149, "149: " + unknown},
      {150, "150: Disk is write-protected"},
      {154, "154: Crc error in data"},
      {162, "162: Hardware failure"},
      {163, "163: " + unknown},
      {199, "199: " + unknown},
      {200, "200: Division by zero"},
      {209, "209: Overlay file read error"},
      {210, "210: " + unknown},
      {239, "239: " + unknown},
      {240, "240: Disk Write Error!"},
      {243, "243: Too many open files"},
      {244, "244: " + unknown},
      {254, "254: " + unknown},
      {255, "255: File disappeared"},
      {256, "256: " + unknown},
      {65535, "65535: " + unknown},
  };
  for (const auto& [code, expected] : cases) EXPECT_EQ(DosErrorText(code), expected);
}

// Each code the program names stands for its DOS or run-time number and
// shows that number's text.
TEST_F(ErrorTextTest, EveryNamedCodeHasItsNumberAndText) {
  // The constant is kept apart from the literal number it must equal, so a wrong constant fails
  // even if its text happens to match.
  struct Case {
    uint16_t name;
    uint16_t number;
    std::string text;
  };
  // 163 is named but has no entry in the tables, so the fallback text is what is expected for it.
  const Case cases[] = {
      {platform::kFunctionInvalid, 1, "Function number invalid"},
      {platform::kFileNotFound, 2, "File not found"},
      {platform::kPathNotFound, 3, "Path not found"},
      {platform::kTooManyOpenFiles, 4, "Too many open files"},
      {platform::kAccessDenied, 5, "Access denied"},
      {platform::kHandleInvalid, 6, "Handle invalid"},
      {platform::kInsufficientMemory, 8, "Insufficient Memory"},
      {platform::kAccessCodeInvalid, 12, "Access code invalid"},
      {platform::kDataInvalid, 13, "Data Invalid"},
      {platform::kDriveInvalid, 15, "Disk drive invalid"},
      {platform::kNotSameDevice, 17, "Not same device"},
      {platform::kNoMoreFiles, 18, "No more files"},
      {platform::kSeekError, 25, "Seek error"},
      {platform::kWriteFault, 29, "Write fault"},
      {platform::kReadFault, 30, "Read fault"},
      {platform::kGeneralFailure, 31, "General Failure!"},
      {platform::kSharingViolation, 32, "Sharing violation"},
      {platform::kLockViolation, 33, "File-lock violation"},
      {platform::kNetworkRequestUnsupported, 50, "Unsupported Network Request"},
      {platform::kFileExists, 80, "File already exists"},
      {platform::kDiskReadError, 100, "Disk Read Error"},
      {platform::kDiskWriteError, 101, "Disk Write Error"},
      {platform::kFileNotOpen, 103, "File not opened"},
      {platform::kFileNotOpenForInput, 104, "File not open for input"},
      {platform::kFileNotOpenForOutput, 105, "File not open for output"},
      {platform::kCriticalErrorBase, 150, "Disk is write-protected"},
      {platform::kCriticalGeneralFailure, 162, "Hardware failure"},
      {platform::kCriticalSharingViolation, 163, "Unknown error occurred - save number! "},
      {platform::kRangeCheckError, 201, "Range check error"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.name, c.number) << c.text;
    EXPECT_EQ(ErrorCodeText(c.name), c.text) << c.number;
  }
}

TEST_F(ErrorTextTest, EveryTextFitsFiftyCharacters) {
  // The counter is wider than the code: a 16-bit one would wrap from 65535 to 0 and the loop would
  // never end.
  for (uint32_t code = 0; code <= 0xFFFF; ++code) {
    ASSERT_LE(ErrorCodeText(static_cast<uint16_t>(code)).size(), 50u) << code;
  }
}

TEST_F(ErrorTextTest, LastIOErrorTakesThePendingResult) {
  // Starting values that differ from the expected ones show that success overwrites both outputs.
  int16_t code = 99;
  std::string text = "old";
  LastIOError(code, text);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(text, "");
  EXPECT_FALSE(LastIOErrorFound());

  SetIOResult(3);
  LastIOError(code, text);
  EXPECT_EQ(code, 3);
  EXPECT_EQ(text, "3: Path not found");
  EXPECT_TRUE(LastIOErrorFound());
  // LastIOError has already taken the 3, so nothing is left.
  EXPECT_EQ(TakeIOResult(), 0);

  // The largest code shows the split between the signed number, -1, and the text, which keeps
  // 65535.
  SetIOResult(65535);
  LastIOError(code, text);
  EXPECT_EQ(code, -1);
  EXPECT_EQ(text, "65535: Unknown error occurred - save number! ");
}

// Setting 0 leaves nothing pending. Of 2 and then 5 the 2 stays, and the 5 is dropped rather than
// queued, so the second take gives 0.
TEST_F(ErrorTextTest, PendingResultKeepsTheFirstCode) {
  SetIOResult(0);
  EXPECT_EQ(TakeIOResult(), 0);
  SetIOResult(2);
  SetIOResult(5);
  EXPECT_EQ(TakeIOResult(), 2);
  EXPECT_EQ(TakeIOResult(), 0);
}

TEST_F(ErrorTextTest, IOFailedOncePerFailure) {
  // One failure is seen once: the first check takes the 5, the second finds nothing.
  SetIOResult(5);
  EXPECT_TRUE(IOFailed());
  EXPECT_FALSE(IOFailed());
}

TEST_F(ErrorTextTest, ReportIOErrorAfterSuccessShowsNothing) {
  // There is no try block here: if the report tried to end the program, the exception would fail
  // the test.
  ReportIOError("Creating VORTAN.DAT");
  EXPECT_EQ(platform::testing::TakeConsoleOutput(), "");
  EXPECT_TRUE(platform::testing::TakeTones().empty());
}

TEST_F(ErrorTextTest, ReportIOErrorShowsTheFailureAndEndsWithOne) {
  SetIOResult(3);
  // Stays -1 if the report returns instead of ending the program, so the check for 1 fails in that
  // case too.
  int exitCode = -1;
  try {
    ReportIOError("Creating VORTAN.DAT");
  } catch (const platform::testing::ProgramEnded& ended) {
    exitCode = ended.code;
  }
  EXPECT_EQ(exitCode, 1);
  EXPECT_EQ(platform::testing::TakeConsoleOutput(),
            "\r\n"
            "Creating VORTAN.DAT\r\n"
            "An unexpected I/O error has occurred\r\n"
            "3: Path not found\r\n"
            "IO code of 3 was returned\r\n");
  std::vector<Tone> tones = platform::testing::TakeTones();
  // An assertion that stops the test, since the lines below index both entries.
  ASSERT_EQ(tones.size(), 2u);
  EXPECT_EQ(tones[0].hertz, 800);
  EXPECT_EQ(tones[0].durationMs, 150u);
  EXPECT_EQ(tones[1].hertz, 600);
  EXPECT_EQ(tones[1].durationMs, 100u);
  EXPECT_EQ(TakeIOResult(), 0);
}

TEST_F(ErrorTextTest, ErrorToneReturnsAfterBothTones) {
  // DelayMs moves the clock read here, so the difference must be exactly 150 + 100 = 250 ms.
  uint64_t start = platform::MonotonicMs();
  ErrorTone();
  EXPECT_EQ(platform::MonotonicMs() - start, 250u);
  std::vector<Tone> tones = platform::testing::TakeTones();
  ASSERT_EQ(tones.size(), 2u);
  EXPECT_EQ(tones[0].hertz, 800);
  EXPECT_EQ(tones[0].durationMs, 150u);
  EXPECT_EQ(tones[1].hertz, 600);
  EXPECT_EQ(tones[1].durationMs, 100u);
}

}  // namespace
