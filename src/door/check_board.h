// The set-up check's steps on the board: which door information file the
// door reads and what it says, the board's node and system files, the
// caller's port, and the files a move changes.
#pragma once

#include "door/check_files.h"
#include "host/door_info_record.h"

// Finds and reads the door information file as LoadDoorInfo does, into
// `info` (a local run's own file as it would be written; no file at all
// under /DOOR.SYS). False when no door file is there to read yet.
bool CheckDoorFile(DoorInfoRecord& info);

// SFNODE.DAT in the board's directory and SFSYSTEM.DAT where it points, as
// CheckHostFiles reads them; the caller's port as OpenCallerPort would
// take it (not opened).
void CheckBoardFiles(const DoorInfoRecord& info);
void CheckCallerPort(const DoorInfoRecord& info);

// What a deposit or withdrawal opens: VORTAN.DAT here, and, where the
// door file is known, the node's record of a move in flight here, the door
// file whose line 16 it rewrites and SFEVENTS.DAT (in the current
// directory under /L).
void CheckMoveFiles(const DoorInfoRecord& info, bool boardKnown, const CheckWho& who);
