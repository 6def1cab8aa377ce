// A test acting as the board: it lays out a board, writes the node's door
// file for a caller, starts the built door with the caller's line handed
// over (a socket or a pty as fd 3, VORTAN_COM1=fd:3), and then reads what
// the caller receives, types as the caller would, and looks at the files
// the board reads back.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

#include "boardfiles/door_file.h"
#include "fake_clock.h"

namespace e2e {

enum class LineKind { kSocket, kPty };

const char* LineName(LineKind line);

// One test's board: DIR with its nodes, the door's directory and a clock.
struct TestBoard {
  std::string root;
  FakeClock clock;
};

// Lays out a board of `nodes` nodes in a new temporary directory, its clock
// standing at 12:00:00 today (a test may set another). Removed by
// RemoveBoard.
TestBoard MakeBoard(int nodes = 1);
void RemoveBoard(TestBoard& board);

// Writes the node's SFEVENTS.DAT: events of kind 2, every day, still due
// today, at these times of day (seconds after midnight).
void WriteDailyEvents(const TestBoard& board, int node, const std::vector<int>& seconds);

// The caller the board writes into the door file: a remote caller on COM1
// at 38400, named `name`, with `minutes` for this call, logged on 30
// seconds before the board's clock reads now (so the door shows `minutes`
// minutes left for the first half minute).
boardfiles::CallerValues RemoteCaller(const TestBoard& board, const std::string& name,
                                      int minutes, int level = 10);

struct DoorSetup {
  int node = 1;
  boardfiles::CallerValues caller;
  std::string switches;         // after /DAT and /LOG, as they stand
  LineKind line = LineKind::kSocket;
  bool consoleOnPty = false;    // the local console on a pty (for local keys)
  bool writeDoorFile = true;    // false: the node's door file stays as the test made it
  std::vector<std::string> environment;  // further NAME=value settings for the door
};

// One running door as the board sees it.
struct DoorSession {
  pid_t pid = -1;
  int processFd = -1;   // a pidfd: readable when the door has ended
  int callerFd = -1;    // the caller's end of the line
  int boardHold = -1;   // the board's own hold on the door's end of the line
  int consoleFd = -1;   // the console pty's master, or -1
  std::string seen;     // every byte the caller has received
  std::size_t taken = 0;  // how far the test has read `seen`
  std::string console;  // what the console pty showed
  bool lineEnded = false;  // the caller's end read the end of the line
  bool exited = false;
  int exitCode = -1;

  DoorSession() = default;
  DoorSession(const DoorSession&) = delete;
  DoorSession& operator=(const DoorSession&) = delete;
  ~DoorSession();
};

// Writes the door file (unless told not to) and starts the door. The session's fields are -1
// when it could not start (the test fails then).
void StartDoor(const TestBoard& board, const DoorSetup& setup, DoorSession& session);

// Reads what the caller receives until `text` has come (or the door has
// ended, or 30 seconds have passed without it, when the test is lost),
// and gives everything from where the last read stopped up to and with
// `text`; without `text` it gives all that came.
std::string ReadUntil(DoorSession& session, std::string_view text);

// True once `text` has come after where the last read stopped, which it
// leaves where it was.
bool HasCome(DoorSession& session, std::string_view text);

// True when `text` comes after where the last read stopped within `ms`
// milliseconds, which it leaves where it was.
bool ComesWithin(DoorSession& session, std::string_view text, int ms);

// Types as the caller, or at the local keyboard.
void Type(DoorSession& session, std::string_view bytes);
void TypeLocally(DoorSession& session, std::string_view bytes);

// The caller hangs up: their end of the line closes.
void DropCarrier(DoorSession& session);

// Waits for the door to end (at most 60 seconds, then it is killed) and
// gives its exit code; what the caller received meanwhile lands in `seen`.
int WaitForExit(DoorSession& session);

// The rest of what the caller received, from where the last read stopped.
std::string Rest(DoorSession& session);

// After the door has ended: true when the line is still there for the
// board, that is when a text the board sends on its hold reaches the
// caller and the caller's end has not seen the line end.
bool LineKeptForBoard(DoorSession& session);

// Line 16 of the node's door file as the board reads it back; -999999 when
// it cannot be read.
long long ExtraSeconds(const TestBoard& board, int node = 1);

// The lines of the door's activity log (C:\DOOR\VORTAN.LOG), without their
// line ends.
std::vector<std::string> LogLines(const TestBoard& board);

}  // namespace e2e
