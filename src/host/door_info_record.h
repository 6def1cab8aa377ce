// The values of one door information file, a field for each of its 32
// lines, and the longest texts those lines keep.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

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
