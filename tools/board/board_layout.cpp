// Laying out a board: the system directory, the nodes, the door directory.
#include "board/board_layout.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "boardfiles/board_records.h"
#include "boardfiles/host_files.h"

namespace board {

namespace {

// Builds a board's directories and files on the host and reads two things back: how many nodes a
// board has, and an event given as text. LayOutBoard works from the root down, because each file
// needs its directory first, and stops at the first refusal with the reason in `error`. The host
// paths and the drive C: paths are put together side by side from the same node name, so a change
// to one set must be matched in the other. ParseEvent stands apart from the disk and only fills a
// BoardEvent for the schedule.
std::string NodeName(int node) { return "NODE" + std::to_string(node); }

// Makes one level only, so the parent must be there already. A name that exists counts as success,
// which lets a board be laid out in a root that the user has made.
bool MakeDirectory(const std::string& path, std::string& error) {
  if (mkdir(path.c_str(), 0777) == 0 || errno == EEXIST) return true;
  error = "cannot make " + path + ": " + std::strerror(errno);
  return false;
}

bool WriteFile(const std::string& path, std::string_view bytes, std::string& error) {
  if (boardfiles::WriteHostFile(path, bytes)) return true;
  error = "cannot write " + path;
  return false;
}

// Joins one record per event in the order given, without sorting; an empty schedule gives an empty
// file.
std::string EventFileBytes(const std::vector<BoardEvent>& events) {
  std::string bytes;
  for (const BoardEvent& event : events) {
    bytes += boardfiles::EventRecord(boardfiles::kEventKindDoorLimit, event.doneToday ? 1 : 0,
                                     event.seconds, static_cast<uint8_t>(event.day));
  }
  return bytes;
}

// The door's switches: the log, then what the sysop gave, one a line.
std::string CommandFileText(const std::string& doorSwitches) {
  std::string text =
      "; Switches for VORTAN on this board. \";\" starts a comment.\r\n"
      "/LOG=" + DosDoorLog() + "\r\n";
  if (!doorSwitches.empty()) text += doorSwitches + "\r\n";
  return text;
}

// Takes one or two digits and no sign, so "5" and "05" both give 5 while "123" is refused before
// its digits are read. `value` may be changed even when the answer is false.
bool ParseNumber(std::string_view text, int low, int high, int& value) {
  if (text.empty() || text.size() > 2) return false;
  value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return value >= low && value <= high;
}

bool ParseDay(std::string_view text, int& day) {
  static constexpr std::string_view kDays[] = {"sun", "mon", "tue", "wed", "thu", "fri", "sat",
                                               "daily"};
  // The place in kDays is the day's number in BoardEvent: "sun" gives 0, "sat" 6 and "daily" 7.
  // The order of the table must stay.
  for (int i = 0; i < 8; ++i) {
    if (text == kDays[i]) {
      day = i;
      return true;
    }
  }
  return false;
}

// Gives at least one part, even for empty text, so ParseEvent may read parts[0] unchecked. Empty
// parts are kept: "12:00,fri," gives three, and the empty last one is then refused as a day. The
// parts point into `text`, which must outlive them.
std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t at = 0;
  while (true) {
    std::size_t next = text.find(separator, at);
    parts.push_back(text.substr(at, next == std::string_view::npos ? next : next - at));
    if (next == std::string_view::npos) return parts;
    at = next + 1;
  }
}

}  // namespace

std::string SystemDirectory(const std::string& root) { return root + "/SF"; }
std::string NodeDirectory(const std::string& root, int node) { return root + "/" + NodeName(node); }
std::string DoorDirectory(const std::string& root) { return root + "/DOOR"; }
std::string NodeDoorFile(const std::string& root, int node) {
  return NodeDirectory(root, node) + "/SFDOORS.DAT";
}
std::string NodeConsoleFile(const std::string& root, int node) {
  return NodeDirectory(root, node) + "/CONSOLE.TXT";
}
std::string AccountFile(const std::string& root) { return DoorDirectory(root) + "/VORTAN.DAT"; }
std::string DoorLogFile(const std::string& root) { return DoorDirectory(root) + "/VORTAN.LOG"; }

std::string DosNodeDirectory(int node) { return "C:\\" + NodeName(node) + "\\"; }
std::string DosDoorFile(int node) { return DosNodeDirectory(node) + "SFDOORS.DAT"; }
std::string DosSystemDirectory() { return "C:\\SF\\"; }
std::string DosDoorLog() { return "C:\\DOOR\\VORTAN.LOG"; }
std::string DosDoorCommandFile() { return "C:\\DOOR\\VORTAN.CMD"; }

bool LayOutBoard(const std::string& root, const LayoutOptions& options, std::string& error) {
  if (options.nodes < 1 || options.nodes > kMaxNodes) {
    error = "the number of nodes must be 1 to " + std::to_string(kMaxNodes);
    return false;
  }
  std::error_code exists;
  // The system directory alone marks a board, so a root that holds other things is accepted.
  if (std::filesystem::exists(SystemDirectory(root), exists)) {
    error = root + " holds a board already";
    return false;
  }
  if (!MakeDirectory(root, error) || !MakeDirectory(SystemDirectory(root), error) ||
      !WriteFile(SystemDirectory(root) + "/SFSYSTEM.DAT", boardfiles::SystemRecord(), error) ||
      !MakeDirectory(DoorDirectory(root), error) ||
      !WriteFile(DoorDirectory(root) + "/VORTAN.CMD", CommandFileText(options.doorSwitches),
                 error)) {
    return false;
  }
  // The node files hold nothing that depends on the node number, so their bytes are made once and
  // written for each node.
  const std::string nodeRecord = boardfiles::NodeRecord(DosSystemDirectory());
  const std::string events = EventFileBytes(options.events);
  for (int node = 1; node <= options.nodes; ++node) {
    const std::string dir = NodeDirectory(root, node);
    if (!MakeDirectory(dir, error) || !WriteFile(dir + "/SFNODE.DAT", nodeRecord, error) ||
        !WriteFile(dir + "/SFEVENTS.DAT", events, error)) {
      return false;
    }
  }
  return true;
}

int CountNodes(const std::string& root) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(SystemDirectory(root) + "/SFSYSTEM.DAT", error)) return 0;
  int nodes = 0;
  // Stops at the first number without its SFNODE.DAT: with NODE1, NODE2 and NODE4 the answer is 2.
  while (nodes < kMaxNodes &&
         std::filesystem::is_regular_file(NodeDirectory(root, nodes + 1) + "/SFNODE.DAT", error)) {
    ++nodes;
  }
  return nodes;
}

bool ParseEvent(const std::string& text, BoardEvent& event) {
  std::vector<std::string_view> parts = Split(text, ',');
  std::vector<std::string_view> clock = Split(parts[0], ':');
  if (clock.size() < 2 || clock.size() > 3 || parts.size() > 3) return false;
  int hour = 0, minute = 0, second = 0;
  if (!ParseNumber(clock[0], 0, 23, hour) || !ParseNumber(clock[1], 0, 59, minute)) return false;
  if (clock.size() == 3 && !ParseNumber(clock[2], 0, 59, second)) return false;
  // The event is gathered in a local copy, so the caller's `event` is left as it was when the text
  // is refused.
  BoardEvent parsed;
  parsed.seconds = hour * 3600 + minute * 60 + second;
  bool dayGiven = false;
  for (std::size_t i = 1; i < parts.size(); ++i) {
    // A second "done" fails this test, goes on to ParseDay and is refused there, as it is no day.
    // So "01:30:15,sun,done" gives 5415 seconds, day 0 and the mark, while "12:00,done,done" is
    // false.
    if (parts[i] == "done" && !parsed.doneToday) {
      parsed.doneToday = true;
    } else if (dayGiven || !ParseDay(parts[i], parsed.day)) {
      return false;
    } else {
      dayGiven = true;
    }
  }
  event = parsed;
  return true;
}

}  // namespace board
