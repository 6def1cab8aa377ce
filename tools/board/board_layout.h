// How a board is laid out on this host, the way a multi-node board lays out
// its directories, and the DOS names the board writes into its files.
//
//   DIR/SF/SFSYSTEM.DAT     the system directory (C:\SF\)
//   DIR/NODEn/SFNODE.DAT    per node: names the system directory
//   DIR/NODEn/SFEVENTS.DAT  the event schedule
//   DIR/NODEn/SFDOORS.DAT   the door information file of the node's caller
//   DIR/NODEn/CONSOLE.TXT   the door's local screen when no one sits at it
//   DIR/DOOR/               the door's current directory: VORTAN.DAT,
//                           VORTAN.CMD (its switches), VORTAN.LOG
//
// The door sees DIR as drive C: (VORTAN_DRIVE_C), so every path in the
// board's files is a drive path.
#pragma once

#include <string>
#include <vector>

namespace board {

// Every node number that line 24 of the door file (one byte) can hold.
constexpr int kMaxNodes = 255;

// One scheduled event of kind 2, written into every node's SFEVENTS.DAT.
struct BoardEvent {
  int seconds = 0;        // time of day, seconds after midnight
  int day = 7;            // 0 = Sunday .. 6 = Saturday, 7 = every day
  bool doneToday = false; // pending mark 1: already run today
};

struct LayoutOptions {
  int nodes = 4;                   // NODE1 .. NODEn
  std::vector<BoardEvent> events;  // the schedule, the same on every node
  std::string doorSwitches;        // extra lines for VORTAN.CMD
};

// Host paths under the board directory `root`.
std::string SystemDirectory(const std::string& root);
std::string NodeDirectory(const std::string& root, int node);
std::string DoorDirectory(const std::string& root);
std::string NodeDoorFile(const std::string& root, int node);
std::string NodeConsoleFile(const std::string& root, int node);
std::string AccountFile(const std::string& root);
std::string DoorLogFile(const std::string& root);

// The same places as the door sees them on drive C:.
std::string DosNodeDirectory(int node);   // C:\NODEn\ (line 9)
std::string DosDoorFile(int node);        // C:\NODEn\SFDOORS.DAT (/DAT)
std::string DosSystemDirectory();         // C:\SF\ (named by SFNODE.DAT)
std::string DosDoorLog();                 // C:\DOOR\VORTAN.LOG
std::string DosDoorCommandFile();         // C:\DOOR\VORTAN.CMD

// Lays out a board in `root` (made when missing). False, with `error` set,
// when `root` holds a board already or the host refuses a file.
bool LayOutBoard(const std::string& root, const LayoutOptions& options, std::string& error);

// The nodes of the board in `root`: NODE1 .. NODEn as far as they run
// without a gap; 0 when `root` holds no board.
int CountNodes(const std::string& root);

// Parses an event as written on the command line: HH:MM[:SS][,DAY][,done]
// with DAY one of sun mon tue wed thu fri sat daily (the day and "done" in
// either order, each at most once). False when it is not.
bool ParseEvent(const std::string& text, BoardEvent& event);

}  // namespace board
