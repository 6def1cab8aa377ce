// The door information file's lines, converted by kind.
#include "host/door_info_reader.h"

#include "platform/clock.h"
#include "util/dos_error_text.h"
#include "util/local_screen.h"
#include "util/strings.h"

namespace {

// Turns the lines of an open door file into record fields, one reader for each kind of line. Each
// reader takes exactly one line through TextLine, so the order of the calls in ReadDoorInfo is
// what ties a field to its line. Number lines that do not convert are told through the report
// passed down, and the reading goes on.
std::string TextLine(DoorText& f, std::size_t maxLength) {
  std::string line;
  ReadDoorLine(f, line, maxLength);
  return line;
}

// An empty line is false without a report. The first character alone counts, so "Tx" is true and "
// T" is false.
bool FlagLine(DoorText& f) {
  std::string line = TextLine(f, kDoorNumberLineMax);
  return !line.empty() && (line[0] == 'T' || line[0] == 't');
}

// A signed 32-bit number line; 0 and the problem report when it fails.
int32_t NumberLine(DoorText& f, DoorProblemReport report, std::string_view label) {
  int32_t value = 0;
  int failPos = 0;
  if (!ParseNumber(TextLine(f, kDoorNumberLineMax), value, failPos)) {
    // Set again because a failed ParseNumber is not relied on to leave the 0 from above.
    value = 0;
    report(label);
  }
  return value;
}

// The number is cut without a report: 257 gives 1, 300 gives 44 and -1 gives 255.
uint8_t LowByteLine(DoorText& f, DoorProblemReport report, std::string_view label) {
  return static_cast<uint8_t>(NumberLine(f, report, label));
}

}  // namespace

void ReportDoorProblem(std::string_view label) {
  for (int i = 0; i < 3; ++i) ErrorTone();
  ShowLocalLine("A problem occurred interpeting the SFDOORS.DAT file");
  ShowLocalLine("This may be due to someone creating a \"non standard\" file!");
  ShowLocalLine(label);
  platform::DelayMs(500);
}

// Moving, adding or dropping one of these reads shifts every field after it by a line.
void ReadDoorInfo(DoorText& f, DoorInfoRecord& info, DoorProblemReport report) {
  info.userNumber = NumberLine(f, report, "UserNumber");
  info.userName = TextLine(f, kDoorNameMax);
  info.textLine3 = TextLine(f, kDoorNameMax);
  info.textLine4 = TextLine(f, kDoorNameMax);
  info.baudRate = NumberLine(f, report, "Baud Rate");
  info.comPort = LowByteLine(f, report, "Com Port");
  if (info.baudRate == 0) info.comPort = 0;
  info.timeLeft = NumberLine(f, report, "Time Left");
  info.timeMidnight = NumberLine(f, report, "Time Midnight");
  info.HostPath = TextLine(f, kDoorPathMax);
  info.ansiFlag = FlagLine(f);
  info.securityLevel = NumberLine(f, report, "Security Level");
  info.uploads = NumberLine(f, report, "Uploads");
  info.downloads = NumberLine(f, report, "Downloads");
  info.minutesThisCall = NumberLine(f, report, "This time");
  info.logonSeconds = NumberLine(f, report, "Time On");
  info.extraSeconds = NumberLine(f, report, "Extra Time");
  info.sysopFlag = FlagLine(f);
  info.frontEndFlag = FlagLine(f);
  info.dteLocked = FlagLine(f);
  info.maxBaud = NumberLine(f, report, "Max Baud");
  info.flagLine21 = FlagLine(f);
  info.lastMessageArea = LowByteLine(f, report, "last message area");
  info.lastFileArea = LowByteLine(f, report, "last file area");
  info.nodeNumber = LowByteLine(f, report, "Node Number");
  // The end is tested before the read, so a file of 24 lines gets its 1 without a report, while
  // the number lines after it do report.
  info.downloadsPerDay = DoorTextAtEnd(f) ? 1 : NumberLine(f, report, "DLS_per_day");
  info.downloadsToday = NumberLine(f, report, "dls_today");
  info.dailyBytes = NumberLine(f, report, "daily bytes");
  info.bytesToday = NumberLine(f, report, "bytes_today");
  info.kUploaded = NumberLine(f, report, "k uploaded");
  info.kDownloaded = NumberLine(f, report, "k downloaded");
  info.phoneNumber = TextLine(f, kDoorPhoneMax);
  info.city = TextLine(f, kDoorNameMax);
}
