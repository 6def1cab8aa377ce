// Every step reads with the door's own functions: the newest-file choice,
// the door file's reader, the board's record reads, the move's own checks.
#include "door/check_board.h"

#include <string>
#include <vector>

#include "accounts/account_file.h"
#include "accounts/move_record.h"
#include "cmdlog/command_line.h"
#include "fileio/open_retrying.h"
#include "door/check_report.h"
#include "host/board_checks.h"
#include "host/door_info.h"
#include "host/door_info_reader.h"
#include "host/door_text.h"
#include "host/event_limit.h"
#include "host/host_contract.h"
#include "host/host_directory.h"
#include "host/newest_door_file.h"
#include "host/return_time.h"
#include "platform/dos_codes.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "util/dos_error_text.h"
#include "util/strings.h"

namespace {

// The labels of the door file's number lines, with their line numbers.
struct LabelledLine {
  std::string_view label;
  int line;
};
constexpr LabelledLine kNumberLines[] = {
    {"UserNumber", 1},         {"Baud Rate", 5},          {"Com Port", 6},
    {"Time Left", 7},          {"Time Midnight", 8},      {"Security Level", 11},
    {"Uploads", 12},           {"Downloads", 13},         {"This time", 14},
    {"Time On", 15},           {"Extra Time", 16},        {"Max Baud", 20},
    {"last message area", 22}, {"last file area", 23},    {"Node Number", 24},
    {"DLS_per_day", 25},       {"dls_today", 26},         {"daily bytes", 27},
    {"bytes_today", 28},       {"k uploaded", 29},        {"k downloaded", 30},
};

// The labels of the lines the reading under way could not convert.
std::vector<std::string> ProblemLabels;

// Stores a copy of the label, so the text behind the view need not outlive the call.
void NoteProblem(std::string_view label) { ProblemLabels.emplace_back(label); }

int LineOfLabel(std::string_view label) {
  for (const LabelledLine& line : kNumberLines) {
    if (line.label == label) return line.line;
  }
  return 0;
}

// Needs both signs: /L without RK=YES is no local run here, though CheckMoveFiles looks at /L
// alone when it chooses the directory.
bool LocalRun() { return EnvValue("RK") == "YES" && SwitchPresent("/L"); }

std::string TwoDigits(int value) { return (value < 10 ? "0" : "") + std::to_string(value); }

// "2026-01-05 12:00:00" of a packed DOS date and time.
std::string StampText(int32_t stamp) {
  // The high word is the date (7 bits of years since 1980, 4 of month, 5 of day), the low word the
  // time (5 bits of hours, 6 of minutes, 5 of two-second units). 0x5C256000 has date 0x5C25, which
  // is 46, 1 and 5, and time 0x6000, hour 12: 2026-01-05 12:00:00. The cast to unsigned comes
  // before the shift because dates from 2044 on set the top bit, and a signed shift would carry it
  // down into the year.
  const uint32_t date = static_cast<uint32_t>(stamp) >> 16, time = static_cast<uint32_t>(stamp) & 0xFFFF;
  return std::to_string(1980 + (date >> 9)) + "-" + TwoDigits((date >> 5) & 15) + "-" +
         TwoDigits(date & 31) + " " + TwoDigits(time >> 11) + ":" + TwoDigits((time >> 5) & 63) +
         ":" + TwoDigits((time & 31) * 2);
}

// Which candidate the door takes in the current directory, and why.
std::string ChooseDoorFile() {
  // A stamp of 0 marks a candidate that is not there. The index from NewestCandidate is used
  // directly, so the list must hold at least one entry.
  const std::vector<DoorFileCandidate> candidates = DoorFileCandidates("");
  const std::size_t newest = NewestCandidate(candidates);
  std::string found;
  for (const DoorFileCandidate& candidate : candidates) {
    if (!found.empty()) found += ", ";
    found += candidate.name + (candidate.stamp != 0 ? " " + StampText(candidate.stamp) : " not there");
  }
  ReportOk("door file: no /DAT, so the newest of SFDOORS.DAT, SFMAIN.DAT, SFMESS.DAT and "
           "SFFILE.DAT here: " + candidates[newest].name);
  // When even the newest has stamp 0, none exists. A name is still returned, and the open in
  // CheckDoorFile then reports the file as not there yet.
  ReportDetail(found + (candidates[newest].stamp == 0 ? " (none there: SFDOORS.DAT)" : ""));
  return candidates[newest].name;
}

void ReportCaller(const DoorInfoRecord& info) {
  ReportDetail("line 2, the caller: \"" + info.userName + "\"; line 11, level " +
               NumberText(info.securityLevel) + "; line 14, " + NumberText(info.minutesThisCall) +
               " minutes for this call; line 24, node " + NumberText(info.nodeNumber));
  ReportDetail("line 9, the board's directory: \"" + info.HostPath + "\"" +
               (info.HostPath.empty() ? " (the current directory)" : " = " + platform::HostPathOf(info.HostPath)));
}

void ReportDoorProblems(const std::string& name) {
  for (const std::string& label : ProblemLabels) {
    ReportFail("door file " + name + ": line " + std::to_string(LineOfLabel(label)) + " (" + label +
               ") is not a number: the door takes 0 for it and shows \"A problem occurred "
               "interpeting the SFDOORS.DAT file\"; the board must write a number there");
  }
}

// `dir` + `name` as CheckHostFiles reads it; gives the record's directory
// of the system file for the node file.
bool CheckHostRecord(std::string_view what, const std::string& path, uint32_t length,
                     unsigned char* record, std::string_view hint) {
  // Two kinds of failure are told apart because the door ends differently on each: kDiskReadError
  // is reported as a file too short for one record, any other code as a failure with its DOS text
  // and the caller's hint.
  const uint16_t rc = ReadHostRecord(path, length, record);
  if (rc == 0) return true;
  if (rc == platform::kDiskReadError) {
    ReportFail(std::string(what) + " " + NamedOnHost(path) + ": shorter than one record of " +
               std::to_string(length) + " bytes: the door ends with \"Runtime error 100\"");
  } else {
    ReportFail(std::string(what) + " " + NamedOnHost(path) + ": " + DosErrorText(rc) +
               ": the door shows \"BE SURE TO CHECK YOUR INSTALLATION OF THIS PROGRAM!\" and ends" +
               std::string(hint));
  }
  return false;
}

// The probe that CheckMoveRecord hands to CheckFileOpens. It closes the record at once after a
// good open, so only the result code is left and the record can be opened again for reading.
uint16_t MoveRecordOpens(std::string_view name) {
  MoveRecordFile record;
  const uint16_t rc = OpenMoveRecord(name, false, record);
  if (rc == 0) CloseMoveRecord(record);
  return rc;
}

// The node's record of a move in flight, which a move opens (and makes at
// the node's first move) before it touches VORTAN.DAT; and what it holds.
void CheckMoveRecord(uint8_t node, const CheckWho& who) {
  const std::string name = MoveRecordName(node);
  if (!CheckFileOpens("node's move record", name, MoveRecordOpens,
                      "the door makes it at the node's first move", who)) {
    return;
  }
  MoveRecordFile record;
  // CheckFileOpens also gives true for a file that is missing but could be made, so this second
  // open may fail. That case has been reported already and there is no content to look at.
  if (OpenMoveRecord(name, false, record) != 0) return;
  // What the record holds is reported as a note, not a failure: a move in flight or moves left
  // over do not stop the node's door from opening the file.
  if (record.live.state == MoveState::kMoving) {
    ReportNote("node's move record " + name + ": holds a move in flight, which the node's next "
               "door settles at its start (vortan-admin check says what it would do)");
  }
  if (!record.left.empty()) {
    ReportNote("node's move record " + name + ": " + std::to_string(record.left.size()) +
               " moves left for the sysop: see vortan-admin check");
  }
  CloseMoveRecord(record);
}

}  // namespace

bool CheckDoorFile(DoorInfoRecord& info) {
  // Starts from a default record, so the returns that read no file leave no values from an earlier
  // use of `info`.
  info = DoorInfoRecord{};
  // The order of the tests decides which source wins: a local run comes before /DOOR.SYS, and both
  // come before /DAT and the search for the newest file.
  if (LocalRun()) {
    ReportNote("a local run (RK=YES with /L): the door first writes its own door file SFDOORS.DAT "
               "here, for the local caller Sysop (level 999, 255 minutes)");
    info.userName = "Sysop";
    info.securityLevel = 999;
    info.minutesThisCall = 255;
    info.HostPath = FindHostDirectory();
    ReportCaller(info);
    return true;
  }
  if (SwitchPresent("/DOOR.SYS")) {
    ReportNote("door file: none is read (/DOOR.SYS): the door runs with an empty caller (local, "
               "no name, no time)");
    return true;
  }
  const std::string dat = SwitchText("/DAT");
  const std::string name = dat.empty() ? ChooseDoorFile() : dat;
  DoorText f;
  const uint16_t rc = OpenDoorText(f, name, platform::kOpenRead);
  if (rc == platform::kFileNotFound) {
    ReportNote("door file " + NamedOnHost(name) + ": not there yet: the board writes it at each "
               "call, and the checks of the board's own files wait for it (its line 9)");
    return false;
  }
  if (rc != 0) {
    ReportFail("door file " + NamedOnHost(name) + ": " + DosErrorText(rc) +
               ": the door shows \"Unable to find " + name + "\" and ends");
    return false;
  }
  // The list is shared by the whole file and NoteProblem only appends to it, so it is emptied
  // before each reading; otherwise ReportDoorProblems would repeat labels from an earlier one.
  ProblemLabels.clear();
  ReadDoorInfo(f, info, NoteProblem);
  CloseDoorText(f);
  ReportOk("door file " + NamedOnHost(name) + ": read");
  ReportCaller(info);
  ReportDoorProblems(name);
  return true;
}

void CheckBoardFiles(const DoorInfoRecord& info) {
  const std::string& hostDir = info.HostPath;
  // The directory and file name are joined with nothing between them, so C:\SF would give
  // C:\SFSFNODE.DAT. An empty directory means the current one and needs no separator, hence no
  // hint.
  const char* hint = !hostDir.empty() && hostDir.back() != '\\' && hostDir.back() != '/'
                         ? " (line 9 must end with a backslash: the door puts nothing between it "
                           "and SFNODE.DAT)"
                         : "";
  unsigned char node[kNodeRecordLength] = {};
  const std::string nodePath = hostDir + std::string(kNodeFileName);
  // The system file's directory comes out of the node record, so without that record there is no
  // path to try and the check stops here.
  if (!CheckHostRecord("node file", nodePath, kNodeRecordLength, node, hint)) return;
  const std::string sysDir = SystemDirOfNodeRecord(node);
  ReportOk("node file " + NamedOnHost(nodePath) + ": read; its first record names the system "
           "directory \"" + sysDir + "\"");
  unsigned char system[kSystemRecordLength] = {};
  const std::string systemPath = sysDir + std::string(kSystemFileName);
  if (CheckHostRecord("system file", systemPath, kSystemRecordLength, system, "")) {
    ReportOk("system file " + NamedOnHost(systemPath) + ": read");
  }
}

void CheckCallerPort(const DoorInfoRecord& info) {
  if (info.comPort == 0) {
    ReportOk("caller's port: none, a local caller (line 6 is 0, or line 5's speed is 0)");
    return;
  }
  // Port 0 has returned above, so past this test the number is 1 to 4, and the variable name and
  // device number below rest on that.
  if (info.comPort > 4) {
    ReportFail("caller's port: line 6 names COM" + NumberText(info.comPort) +
               ": the door shows \"Port failed the open - 001\" and ends; the board must name 1 to 4");
    return;
  }
  const std::string variable = "VORTAN_COM" + NumberText(info.comPort);
  std::string line = platform::GetEnv(variable);
  const std::string from = line.empty() ? " (" + variable + " is not set)" : " (" + variable + ")";
  // Without its variable, a port falls back to the serial device numbered one lower: COM1 is
  // /dev/ttyS0 and COM4 is /dev/ttyS3.
  if (line.empty()) line = "/dev/ttyS" + NumberText(info.comPort - 1);
  // With a locked port the speed is baudRate, otherwise maxBaud.
  const int32_t speed = info.dteLocked ? info.baudRate : info.maxBaud;
  ReportOk("caller's port: COM" + NumberText(info.comPort) + " at " + NumberText(speed) +
           " bits per second, on " + line + from + "; not opened by the check");
}

void CheckMoveFiles(const DoorInfoRecord& info, bool boardKnown, const CheckWho& who) {
  // AccountFileOpens takes no name, so the lambda drops the one that CheckFileOpens passes; the
  // name given here serves the messages and the directory check.
  CheckFileOpens("account file", kAccountFileName,
                 [](std::string_view) { return AccountFileOpens(); },
                 "the door makes it at the first deposit or withdrawal", who);
  // The record's name is built from the node number, which comes from the door file, so it can be
  // checked only once that file is known.
  if (boardKnown) CheckMoveRecord(info.nodeNumber, who);
  const std::string moveDir = SwitchPresent("/L") ? std::string() : info.HostPath;
  if (!boardKnown && !SwitchPresent("/L")) return;
  const std::string doorFile = DoorFileToRewrite(moveDir);
  const uint16_t rc = DoorFileRewritable(doorFile, HeldByAnotherNode);
  if (rc == 0) {
    // Only a local run excuses a missing file, as the door writes it itself at start. For any
    // other caller the same code falls through to the last branch as a failure.
    ReportOk("board's door file " + NamedOnHost(doorFile) + ": line 16 can be rewritten at a move");
  } else if (rc == platform::kFileNotFound && LocalRun()) {
    ReportOk("board's door file " + NamedOnHost(doorFile) + ": the local run writes it at start");
  } else if (rc == platform::kDataInvalid) {
    ReportFail("board's door file " + NamedOnHost(doorFile) + ": fewer than 16 lines: no move "
               "can be made (\"The board cannot take this change\")");
  } else {
    ReportFail("board's door file " + NamedOnHost(doorFile) + ": " + OpenProblem(rc) +
               ": no move can be made (\"The board cannot take this change\")");
  }
  // Zero is success, a positive result is a DOS code and a negative one means no memory for a
  // record. The exit code shown is the low eight bits: 2 stays 2, while -1 would show as 255.
  const int32_t events = EventFileOpens(moveDir);
  const std::string eventFile = NamedOnHost(EventFilePath(moveDir));
  if (events == 0) {
    ReportOk("event file " + eventFile + ": opens as a withdrawal opens it");
  } else {
    ReportFail("event file " + eventFile + ": " +
               (events > 0 ? DosErrorText(static_cast<uint16_t>(events)) : "no memory for a record") +
               ": every withdrawal ends the door (exit code " + std::to_string(events & 0xFF) +
               "); the board must keep SFEVENTS.DAT there (it may be empty)");
  }
}
