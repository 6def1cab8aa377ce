// Running the built door as a board runs it, for the benchmarks that
// measure the whole program.
//
// A board is one temporary directory, drive C: of every door started on it
// and the door's current directory, so VORTAN.DAT and the log are shared
// by all of them. Node n has its own directory C:\NODEn\ with the door
// information file (read through /DAT=), the node and system files and the
// event file; line 9 of the door file names that directory, so the door
// returns time into the same file. The caller is the far end of a
// socketpair that the door has as COM1 (VORTAN_COM1=fd:N); the local
// console is none. What the door prints on its standard streams goes to
// CONSOLE.TXT in the node's directory.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "boardfiles/door_file.h"

namespace bench {

struct Board {
  std::string root;  // host path of drive C:
};

// A new empty board; the benchmark fails when the host refuses.
Board MakeBoard(std::string_view stem);
void RemoveBoard(const Board& board);

// The host path of `relative` (host separators) on the board.
std::string BoardPath(const Board& board, std::string_view relative);

// A caller on COM1 at 115,200 bps with 1,000 minutes for this call, logged
// on now, at the sysop's security level.
boardfiles::CallerValues RemoteCaller(std::string_view name, int node);

// Writes node `node`'s directory: the door file for `caller` (line 9 set to
// the node's directory), SFNODE.DAT naming it, SFSYSTEM.DAT and an empty
// SFEVENTS.DAT (no events: 2880 minutes).
void AddNode(const Board& board, int node, boardfiles::CallerValues caller);

// The door file of node `node` as it is now.
std::string NodeDoorFile(const Board& board, int node);

// VORTAN.DAT of `names`, in that order, each with `balance` minutes.
void WriteAccounts(const Board& board, const std::vector<std::string>& names, int32_t balance);

// The balance stored for `name` in VORTAN.DAT (first match, names compared
// as the door compares them); false when there is none.
bool StoredBalance(const Board& board, std::string_view name, int32_t& balance);

// A running door and what its caller has received so far.
struct Door {
  pid_t pid = -1;
  int line = -1;          // the caller's end of the socketpair
  std::string received;   // every byte the caller has received
  std::size_t taken = 0;  // how far WaitFor has consumed `received`
  double lastByteAt = 0;  // Now() when the latest bytes arrived
  bool ended = false;     // the door closed the line
};

// The host path of the built door program (beside the benchmark).
std::string DoorProgram();

// Starts the door for node `node` with the switches `switches` after
// /DAT=C:\NODEn\SFDOORS.DAT; the benchmark fails when it cannot.
Door StartDoor(const Board& board, int node, const std::vector<std::string>& switches);

// The kind of line the caller is on: a socketpair, or a pty whose slave
// the door has (opened blocking and raw, as a board opens it).
enum class CallerLine { kSocket, kPty };
Door StartDoorOn(const Board& board, int node, const std::vector<std::string>& switches, CallerLine line);

// The two ends of a new line of that kind: the caller's and the door's.
void OpenCallerLine(CallerLine line, int& callerEnd, int& doorEnd);

// Reads the line until one of `texts` appears after what earlier waits
// consumed; gives its index and consumes up to its end, or -1 when the
// line closed or `timeoutSeconds` passed first.
int WaitFor(Door& door, std::initializer_list<std::string_view> texts, double timeoutSeconds);
bool WaitFor(Door& door, std::string_view text, double timeoutSeconds);

// Reads until at least one more byte has arrived; false on timeout or a
// closed line.
bool WaitForAnyByte(Door& door, double timeoutSeconds);

// What the caller types.
void Type(Door& door, std::string_view keys);

// The received text between consumed offsets `from` and `to`.
std::string Received(const Door& door, std::size_t from, std::size_t to);

// Peak resident memory of the running door so far (VmHWM), in KiB; -1
// when it cannot be read.
long PeakResidentKiB(const Door& door);

// CPU time (user and system) the running process has used so far, in
// seconds; negative when it cannot be read.
double CpuSeconds(pid_t pid);

// How often the running process has gone to sleep so far (its voluntary
// context switches); -1 when it cannot be read.
long WakeUps(pid_t pid);

// Waits for the door to end (closing the line first when `hangUp`); gives
// its exit code, or -1 for a door ended by a signal or not ended within
// `timeoutSeconds` (then killed).
int FinishDoor(Door& door, bool hangUp, double timeoutSeconds = 30);

// Kills every door StartDoor started that has not been finished; for the
// way out of a failed benchmark.
void KillStartedDoors();

}  // namespace bench
