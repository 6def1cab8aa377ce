// Door information files as the board writes them: 32 lines, one value a
// line, each ended by CR LF. Tests and the board simulator build them from
// a caller's values and read line 16 back after the door has ended.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace boardfiles {

// One caller's values, line by line. The defaults are the values the
// door's own local test run writes (line 9 and 15 left to the test).
struct CallerValues {
  int32_t userNumber = 0;             // line 1
  std::string userName = "Sysop";     // line 2
  std::string textLine3 = "Sysop";    // line 3
  std::string textLine4 = "Sysop";    // line 4
  int32_t baudRate = 0;               // line 5, bits per second; 0 = local
  int32_t comPort = 0;                // line 6, 1..4; 0 = local
  int32_t timeLeft = 255;             // line 7, minutes
  int32_t timeMidnight = 999;         // line 8
  std::string hostPath;               // line 9, the board's directory
  bool ansiFlag = false;              // line 10
  int32_t securityLevel = 999;        // line 11
  int32_t uploads = 0;                // line 12
  int32_t downloads = 0;              // line 13
  int32_t minutesThisCall = 255;      // line 14, minutes
  int32_t logonSeconds = 0;           // line 15, seconds after midnight
  int32_t extraSeconds = 0;           // line 16, seconds
  bool sysopFlag = false;             // line 17
  bool frontEndFlag = false;          // line 18
  bool dteLocked = false;             // line 19
  int32_t maxBaud = 19200;            // line 20, bits per second
  bool flagLine21 = false;            // line 21
  int32_t lastMessageArea = 1;        // line 22
  int32_t lastFileArea = 1;           // line 23
  int32_t nodeNumber = 1;             // line 24
  int32_t downloadsPerDay = 2;        // line 25
  int32_t downloadsToday = 3;         // line 26
  int32_t dailyBytes = 4;             // line 27
  int32_t bytesToday = 5;             // line 28
  int32_t kUploaded = 6;              // line 29
  int32_t kDownloaded = 7;            // line 30
  std::string phoneNumber = "(555) 010-2468";  // line 31
  std::string city = "Lakeview, OH";  // line 32
};

// The 32 lines for `values`, without line ends: numbers in decimal, flags
// as "TRUE" or "FALSE", texts as they stand (no cut to the door's field
// sizes, so a test can hand the door an over-long line).
std::vector<std::string> DoorFileLines(const CallerValues& values);

// The lines joined, each followed by CR LF.
std::string DoorFileText(const std::vector<std::string>& lines);
std::string DoorFileText(const CallerValues& values);

// The lines of a door information file as the door reads them: a line ends
// at CR, a LF right after the CR is skipped, a byte 26 ends the text. A
// last line without its CR counts; nothing after a final CR LF does.
std::vector<std::string> SplitDoorLines(std::string_view text);

// Line 16 ("Extra Time") of `text` as a number, the way the board takes
// it back: leading blanks, an optional sign, decimal digits and nothing
// else. False when the file has fewer than 16 lines or the line is not
// such a number.
bool ExtraSecondsOf(std::string_view text, int64_t& seconds);

}  // namespace boardfiles
