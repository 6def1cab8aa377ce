// The door information file that the board writes before it starts the
// door: 32 lines, one value a line, read once at start-up into DoorInfo.
//
// Numbers follow the number rule (leading blanks, optional sign, decimal
// digits or "$" and hex digits, nothing after them); a line that fails
// stores 0 and shows the problem message, and reading goes on. Flags are
// true when their first character is "T" or "t". Texts keep their first N
// characters. Lines of 8-bit fields keep the low 8 bits of the number.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

struct DoorInfoRecord {
  int32_t userNumber = 0;       // line 1
  std::string userName;         // line 2, at most 30: the caller's name and account key
  std::string textLine3;        // line 3, at most 30
  std::string textLine4;        // line 4, at most 30
  int32_t baudRate = 0;         // line 5, bits per second; 0 forces comPort to 0
  uint8_t comPort = 0;          // line 6, 1..4; 0 = local caller
  int32_t timeLeft = 0;         // line 7
  int32_t timeMidnight = 0;     // line 8
  std::string HostPath;         // line 9, at most 80: the board's directory
  bool ansiFlag = false;        // line 10
  int32_t securityLevel = 0;    // line 11; 999 = the sysop
  int32_t uploads = 0;          // line 12
  int32_t downloads = 0;        // line 13
  int32_t minutesThisCall = 0;  // line 14, minutes
  int32_t logonSeconds = 0;     // line 15, seconds after midnight
  int32_t extraSeconds = 0;     // line 16, seconds
  bool sysopFlag = false;       // line 17
  bool frontEndFlag = false;    // line 18
  bool dteLocked = false;       // line 19
  int32_t maxBaud = 0;          // line 20, bits per second (full width: 115200 fits)
  bool flagLine21 = false;      // line 21
  uint8_t lastMessageArea = 0;  // line 22
  uint8_t lastFileArea = 0;     // line 23
  uint8_t nodeNumber = 0;       // line 24
  int32_t downloadsPerDay = 0;  // line 25; 1 when the file ends after line 24
  int32_t downloadsToday = 0;   // line 26
  int32_t dailyBytes = 0;       // line 27
  int32_t bytesToday = 0;       // line 28
  int32_t kUploaded = 0;        // line 29
  int32_t kDownloaded = 0;      // line 30
  std::string phoneNumber;      // line 31, at most 12
  std::string city;             // line 32, at most 30
};

constexpr std::size_t kDoorNameMax = 30;
constexpr std::size_t kDoorPathMax = 80;
constexpr std::size_t kDoorPhoneMax = 12;
constexpr std::size_t kDoorNumberLineMax = 255;

// Filled by LoadDoorInfo, read-only afterwards (the main loop empties
// HostPath under /L).
extern DoorInfoRecord DoorInfo;

// The door information file in use: "SFDOORS.DAT" until LoadDoorInfo
// replaces it by the name it reads (a bare name, or the /DAT path).
extern std::string DoorFileName;

// The start-up step. With RK=YES in the environment and /L, writes the
// local test file first. Unless /DOOR.SYS, reads the /DAT file or the
// newest candidate in the current directory into DoorInfo. A file that
// cannot be opened shows "Unable to find " and its name, the error text and
// the error tone, and ends the program with 0; a failed read or close ends
// it with the run-time error exit. Under /DEBUG shows the name and
// " processed!".
void LoadDoorInfo();

// The warning for a number line that cannot be converted: three error
// tones, three lines on the local screen (the last is `label`), 500 ms.
void ReportDoorProblem(std::string_view label);
