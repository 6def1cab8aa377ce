// Line 16 of the board's door information file.
#include "host/return_time.h"

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "cmdlog/activity_log.h"
#include "cmdlog/command_line.h"
#include "fileio/dos_handles.h"
#include "fileio/open_retrying.h"
#include "fileio/share_mode.h"
#include "host/door_file_replace.h"
#include "host/door_text.h"
#include "host/host_contract.h"
#include "host/newest_door_file.h"
#include "platform/dos_codes.h"
#include "util/strings.h"

namespace {

constexpr std::size_t kDoorLineMax = 80;

// hostDir as the rewrite uses it: a trailing "\" added to a text of more
// than 2 characters that lacks one ("C:" and "" stay as they are).
std::string DoorDirectory(std::string_view hostDir) {
  std::string directory = CutText(hostDir);
  if (directory.size() > 2 && directory.back() != '\\') directory = CutText(directory + "\\");
  return directory;
}

// Opens the door information file for reading, read deny-none, retrying
// busy results for ten seconds.
uint16_t OpenForReading(DoorText& f, const std::string& path, BusyTest isBusy = IsFileBusy) {
  return OpenRetrying(ShareReadDenyNone, RetryBounded,
                      [&] { return OpenDoorText(f, path, OpenMode); }, isBusy);
}

int32_t ClampToInt32(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

std::string JoinLines(const std::vector<std::string>& lines) {
  std::string content;
  for (const std::string& line : lines) {
    content += line;
    content += "\r\n";
  }
  return content;
}

// The /debug lines of the directory and the file a rewrite is to reach.
void LogDoorFilePath(std::string_view hostDir, const std::string& directory,
                     const std::string& doorFile) {
  LogLine(".   Path is " + CutText(hostDir));
  LogLine(".   Path is " + directory);
  LogLine(".   DATA is " + doorFile);
}

}  // namespace

uint16_t DoorFileRewritable(const std::string& path, BusyTest isBusy) {
  DoorText f;
  uint16_t rc = OpenForReading(f, path, isBusy);
  if (rc != 0) return rc;
  std::size_t count = 0;
  std::string line;
  while (count < kExtraTimeLine && !DoorTextAtEnd(f)) {
    ReadDoorLine(f, line, 0);
    ++count;
  }
  CloseDoorText(f);
  if (count < kExtraTimeLine) return platform::kDataInvalid;

  int16_t claim = -1;
  rc = OpenHandleRetrying(path, ShareReadWrite, RetryBounded, claim, isBusy);
  if (rc != 0) return rc;
  return HandleClose(claim);
}

uint16_t ReturnTimeToHost(int32_t minutes, std::string_view hostDir) {
  bool debug = SwitchPresent("/debug");
  std::string directory = DoorDirectory(hostDir);
  std::string doorFile = NewestDoorFile(directory);
  if (debug) LogDoorFilePath(hostDir, directory, doorFile);

  DoorText f;
  uint16_t rc = OpenForReading(f, directory + doorFile);
  if (debug) LogLine(".   IOREsult rc = " + NumberText(rc));
  if (rc != 0) return rc;

  std::vector<std::string> lines;
  std::string line;
  while (!DoorTextAtEnd(f)) {
    ReadDoorLine(f, line, kDoorLineMax);
    lines.push_back(line);
  }
  CloseDoorText(f);

  const int64_t delta = int64_t{minutes} * 60;
  int32_t seconds = 0;
  int failPos = 0;
  if (lines.size() < kExtraTimeLine || !ParseNumber(lines[kExtraTimeLine - 1], seconds, failPos)) {
    seconds = 0;
  }
  // Minutes the board could not be given are minutes the move must not make.
  const int64_t sum = seconds + delta;
  if (sum != ClampToInt32(sum)) return platform::kRangeCheckError;
  std::string extra = NumberText(static_cast<int32_t>(sum));
  if (lines.size() >= kExtraTimeLine) lines[kExtraTimeLine - 1] = extra;
  if (debug) LogLine(".   Rec 16 is " + extra);

  rc = ReplaceDoorFile(directory + doorFile, JoinLines(lines));
  if (rc != 0) return rc;
  return lines.size() >= kExtraTimeLine ? 0 : platform::kDataInvalid;
}

std::string DoorFileToRewrite(std::string_view hostDir) {
  const std::string directory = DoorDirectory(hostDir);
  return directory + NewestDoorFile(directory);
}

uint16_t HostFileReady(std::string_view hostDir) {
  std::string directory = DoorDirectory(hostDir);
  std::string doorFile = NewestDoorFile(directory);
  uint16_t rc = DoorFileRewritable(directory + doorFile);
  if (rc != 0 && SwitchPresent("/debug")) {
    LogDoorFilePath(hostDir, directory, doorFile);
    LogLine(".   IOREsult rc = " + NumberText(rc));
  }
  return rc;
}
