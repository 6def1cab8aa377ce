// The door information file that the board writes before it starts the
// door: 32 lines, one value a line, read once at start-up into DoorInfo.
//
// Numbers follow the number rule (leading blanks, optional sign, decimal
// digits or "$" and hex digits, nothing after them); a line that fails
// stores 0 and shows the problem message, and reading goes on. Flags are
// true when their first character is "T" or "t". Texts keep their first N
// characters. Lines of 8-bit fields keep the low 8 bits of the number.
#pragma once

#include <string>

#include "host/door_info_record.h"

// Filled by LoadDoorInfo, read-only afterwards (the main loop empties
// HostPath under /L).
extern DoorInfoRecord DoorInfo;

// The door information file in use: "SFDOORS.DAT" until LoadDoorInfo
// replaces it by the name it reads (a bare name, or the /DAT path).
extern std::string DoorFileName;

// The start-up step. With RK=YES in the environment and /L, writes the
// local test file first. Unless /DOOR.SYS, reads the /DAT file or the
// newest candidate in the current directory into DoorInfo. A file that
// cannot be opened shows "Unable to find " and its name (under /DEBUG then
// its host path, and the three in the log), the error text and the error
// tone, and ends the program with 0; a failed read or close ends
// it with the run-time error exit. Under /DEBUG shows the name and
// " processed!".
void LoadDoorInfo();
