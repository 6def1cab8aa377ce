// Door information files: building them and reading them back.
#include "boardfiles/door_file.h"

#include <cstddef>

namespace boardfiles {

namespace {

std::string Flag(bool value) { return value ? "TRUE" : "FALSE"; }

std::string Number(int32_t value) { return std::to_string(value); }

}  // namespace

// The order here is the file format: the entry at index i becomes line i + 1, so moving one shifts
// what the reader finds on every line between.
std::vector<std::string> DoorFileLines(const CallerValues& v) {
  return {
      Number(v.userNumber),      v.userName,               v.textLine3,
      v.textLine4,               Number(v.baudRate),       Number(v.comPort),
      Number(v.timeLeft),        Number(v.timeMidnight),   v.hostPath,
      Flag(v.ansiFlag),          Number(v.securityLevel),  Number(v.uploads),
      Number(v.downloads),       Number(v.minutesThisCall), Number(v.logonSeconds),
      Number(v.extraSeconds),    Flag(v.sysopFlag),        Flag(v.frontEndFlag),
      Flag(v.dteLocked),         Number(v.maxBaud),        Flag(v.flagLine21),
      Number(v.lastMessageArea), Number(v.lastFileArea),   Number(v.nodeNumber),
      Number(v.downloadsPerDay), Number(v.downloadsToday), Number(v.dailyBytes),
      Number(v.bytesToday),      Number(v.kUploaded),      Number(v.kDownloaded),
      v.phoneNumber,             v.city,
  };
}

std::string DoorFileText(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    text += line;
    text += "\r\n";
  }
  return text;
}

std::string DoorFileText(const CallerValues& values) { return DoorFileText(DoorFileLines(values)); }

std::vector<std::string> SplitDoorLines(std::string_view text) {
  std::vector<std::string> lines;
  // The cut comes before any splitting, so byte 26 also ends a line midway: "ab", byte 26, "c"
  // gives the single line "ab".
  std::size_t end = text.find('\x1a');
  if (end != std::string_view::npos) text = text.substr(0, end);
  std::size_t at = 0;
  // After a final CR LF, at equals the size and the loop stops, so no empty line is added; two CR
  // LF pairs alone still give two empty lines.
  while (at < text.size()) {
    std::size_t cr = text.find('\r', at);
    if (cr == std::string_view::npos) {
      lines.emplace_back(text.substr(at));
      break;
    }
    lines.emplace_back(text.substr(at, cr - at));
    at = cr + 1;
    if (at < text.size() && text[at] == '\n') ++at;
  }
  return lines;
}

// Writes seconds only when the whole line has passed, so on false the caller's value is unchanged.
bool ExtraSecondsOf(std::string_view text, int64_t& seconds) {
  std::vector<std::string> lines = SplitDoorLines(text);
  if (lines.size() < 16) return false;
  // This view points into lines, which must stay alive and unchanged while it is parsed.
  std::string_view line = lines[15];
  std::size_t at = line.find_first_not_of(' ');
  if (at == std::string_view::npos) return false;
  bool negative = false;
  // Steps over one sign of either kind and remembers only a minus; in "--5" the second minus then
  // fails the digit test.
  if (line[at] == '+' || line[at] == '-') negative = line[at++] == '-';
  // Refuses a sign with no digits. At most 18 digits, leading zeros included, keeps the value
  // below 10^18, so the sum below cannot overflow an int64_t.
  if (at == line.size() || line.size() - at > 18) return false;
  int64_t value = 0;
  for (; at < line.size(); ++at) {
    if (line[at] < '0' || line[at] > '9') return false;
    value = value * 10 + (line[at] - '0');
  }
  seconds = negative ? -value : value;
  return true;
}

}  // namespace boardfiles
