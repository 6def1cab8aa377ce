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
#include "platform/files.h"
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

// Each line gets its CR LF, the last one too, so the new file ends with a line break whether or
// not the old one did. No lines give an empty text.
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

// Every line of the door file read through the claim, cut to 80
// characters; the claim's position is left where the reading ended.
std::vector<std::string> ReadThroughClaim(const DoorFileClaim& door) {
  DoorText f;
  AttachDoorText(f, door.claim, door.path);
  std::vector<std::string> lines;
  std::string line;
  while (!DoorTextAtEnd(f)) {
    ReadDoorLine(f, line, kDoorLineMax);
    lines.push_back(line);
  }
  return lines;
}

}  // namespace

namespace {

// ClaimDoorFile; `shortToo`: a file of fewer than 16 lines keeps the
// claim, its lines unchanged as the new content, and gives
// platform::kDataInvalid (ReturnTimeToHost writes it back so).
uint16_t ClaimAndChange(int32_t minutes, std::string_view hostDir, DoorFileClaim& door,
                        bool shortToo) {
  const bool debug = SwitchPresent("/debug");
  const std::string directory = DoorDirectory(hostDir);
  const std::string doorFile = NewestDoorFile(directory);
  if (debug) LogDoorFilePath(hostDir, directory, doorFile);
  uint16_t rc = ClaimDoorFileByName(directory + doorFile, door);
  if (debug) LogLine(".   IOREsult rc = " + NumberText(rc));
  if (rc != 0) return rc;

  std::vector<std::string> lines = ReadThroughClaim(door);
  const int64_t delta = int64_t{minutes} * 60;
  if (lines.size() < kExtraTimeLine) {
    if (!shortToo) {
      ReleaseDoorFile(door);
      return platform::kDataInvalid;
    }
    if (debug) LogLine(".   Rec 16 is " + NumberText(ClampToInt32(delta)));
    door.content = JoinLines(lines);
    return platform::kDataInvalid;
  }
  int32_t seconds = 0;
  int failPos = 0;
  if (!ParseNumber(lines[kExtraTimeLine - 1], seconds, failPos)) seconds = 0;
  // Minutes the board could not be given are minutes the move must not make.
  const int64_t sum = seconds + delta;
  if (sum != ClampToInt32(sum)) {
    ReleaseDoorFile(door);
    return platform::kRangeCheckError;
  }
  lines[kExtraTimeLine - 1] = NumberText(static_cast<int32_t>(sum));
  if (debug) LogLine(".   Rec 16 is " + lines[kExtraTimeLine - 1]);
  door.content = JoinLines(lines);
  return 0;
}

}  // namespace

uint16_t ClaimDoorFile(int32_t minutes, std::string_view hostDir, DoorFileClaim& door) {
  return ClaimAndChange(minutes, hostDir, door, false);
}

uint16_t ReturnTimeToHost(int32_t minutes, std::string_view hostDir) {
  DoorFileClaim door;
  const uint16_t rc = ClaimAndChange(minutes, hostDir, door, true);
  if (rc != 0 && rc != platform::kDataInvalid) return rc;
  const uint16_t replaced = ReplaceClaimedDoorFile(door);
  return replaced != 0 ? replaced : rc;
}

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

void HoldBoardDirectory(std::string_view hostDir) {
  const std::string directory = DoorDirectory(hostDir);
  if (!directory.empty()) platform::HoldDirectory(directory);
}

std::string DoorFileToRewrite(std::string_view hostDir) {
  const std::string directory = DoorDirectory(hostDir);
  return directory + NewestDoorFile(directory);
}
