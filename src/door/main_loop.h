// The door's main program: every module's start-up step in its order, the
// greeting and the lookup, the menu loop, and the normal end.
#pragma once

// The start-up steps, once each, in this order: keyboard, video, command
// line, activity log (ends the program without /LOG= or /NOLOG), screen
// reading, serial driver, caller I/O, door information file (ends the
// program when none is found), record library. So every module sees the
// final command line, and nothing reaches the caller before the door file
// has been read.
void StartModules();

// The call: /M, the status labels, the start log line, the caller's port,
// the greeting, the board's file checks, /L, the account lookup, then the
// menu until Q; ends the program with exit code 0 after closing the port
// with DTR left up.
[[noreturn]] void RunCall();

// StartModules, then RunCall.
[[noreturn]] void DoorMain();
