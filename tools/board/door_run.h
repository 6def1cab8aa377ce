// Running the door for one caller, as the board does: write the node's door
// information file, start the door in the door directory with its line
// handed over, wait for it, and read line 16 back.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace board {

// Who calls, as the board knows the caller.
struct Caller {
  std::string name = "Sysop";  // line 2
  int level = 999;             // line 11, the security level
  int minutes = 60;            // lines 7 and 14, the minutes for this call
};

// How the door is started.
struct DoorStart {
  std::string root;           // the board directory (becomes drive C:)
  int node = 1;
  std::string program;        // the door program
  std::vector<std::string> arguments;  // the command tail, word by word
  int lineFd = -1;            // the door's end of the caller's line; -1 = local caller
  bool telnet = false;        // the line speaks telnet
  int consoleIn = -1;         // the door's standard input; -1 = this one
  int consoleOut = -1;        // the door's standard output and error; -1 = these
  std::string console;        // VORTAN_CONSOLE for the door; "" = as it stands
  std::vector<std::string> environment;  // further NAME=value settings
};

// The board's command tail for the door on `node`: the node's door file,
// the door's command file, then `extraSwitches` as they stand.
std::vector<std::string> BoardDoorArguments(int node, const std::string& extraSwitches);

// Writes the node's SFDOORS.DAT for `caller`, logged on a second ago; a caller with
// a line is on COM1 at 38400 bits per second. False when the host refuses.
bool WriteCallerDoorFile(const std::string& root, int node, const Caller& caller, bool remote);

// The door program beside this one: DIR/vortan when this is DIR/vortan-board
// ("vortan" when this program's own path cannot be read).
std::string DefaultDoorProgram();

// Starts the door; the child gets the line as descriptor 3. Gives its
// process id, or -1 (with `error` set) when it cannot be started.
pid_t StartDoor(const DoorStart& start, std::string& error);

// Waits for the door to end and gives its exit code (128 + the signal when
// a signal ended it).
int WaitForDoor(pid_t pid);

// The exit code that a wait status of the door stands for, as WaitForDoor
// gives it.
int DoorExitCode(int status);

// As WaitForDoor, sleeping on the signal pipe (signal_pipe.h) of a caller
// that catches SIGCHLD and the signals to pass on: each of those reaches
// the door as SIGTERM, which ends it as a stop does. Without a signal pipe
// it is WaitForDoor.
int WaitForDoorPassingOnStops(pid_t pid);

// What the board grants after the call: line 16 of the node's door file, as
// a sentence ("Line 16 of C:\NODE1\SFDOORS.DAT holds 600 seconds: the board
// grants 10 minutes more."); a file without a readable line 16 grants
// nothing, and the sentence says so.
std::string GrantText(const std::string& root, int node);

// Holds node `node` for this process (a lock on NODEn/NODE.LCK that goes
// with the process). Gives the lock's descriptor, or -1 when the node is
// busy or cannot be locked.
int LockNode(const std::string& root, int node);

// The first node of 1..nodes that is free, locked as LockNode does; 0 when
// every node is busy. `lockFd` receives the lock's descriptor.
int LockFreeNode(const std::string& root, int nodes, int& lockFd);

// `path` as an absolute path without symbolic links; "" when it is missing.
std::string AbsolutePath(const std::string& path);

}  // namespace board
