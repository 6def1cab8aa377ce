// Returning time to the board: line 16 ("Extra Time", seconds) of the
// newest door information file in the board's directory, which the board
// reads back when the door ends.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "fileio/open_retrying.h"
#include "host/door_file_replace.h"
#include "platform/dos_codes.h"

// The first step of a move's change of the door file: claims the newest
// door information file in `hostDir` (compatibility read-write, busy
// results retried for ten seconds), reads it through the claim, every line
// cut to 80 characters and carried through, and works out the new file
// with line 16 changed by `minutes` * 60 seconds (+N after a withdrawal,
// -N after a deposit) into `door.content`. A hostDir of more than 2
// characters gets a trailing "\" when it lacks one. A line 16 that is not a
// number counts as 0.
// Returns 0 with the claim held (PrepareDoorFile and CompleteDoorFile
// follow, or ReleaseDoorFile). Otherwise nothing is held or changed, and
// the result is the claim's DOS code (a file missing, busy past the retry,
// read-only), platform::kDataInvalid for a file of fewer than 16 lines, or
// platform::kRangeCheckError for a new line 16 outside the signed 32-bit
// range, which the board could not be given. Under /debug the directory,
// the file's name, the claim's result and the new line 16 go to the
// activity log (".   Path is ", ".   DATA is ", ".   IOREsult rc = ",
// ".   Rec 16 is ").
uint16_t ClaimDoorFile(int32_t minutes, std::string_view hostDir, DoorFileClaim& door);

// ClaimDoorFile, then the file replaced whole at once (ReplaceClaimedDoorFile).
// Returns 0 when line 16 was rewritten; the codes of ClaimDoorFile with
// nothing changed, but for a file of fewer than 16 lines, which is written
// back unchanged (each line cut to 80 characters and ended with CR LF) and
// gives platform::kDataInvalid; the code of the replacement
// (platform::kWriteFault for a full disk) when the new file could not be
// written (the board's file as it was).
uint16_t ReturnTimeToHost(int32_t minutes, std::string_view hostDir);

// Holds the board's directory `hostDir` (as a move reaches it, the trailing
// "\" added) for the rest of the call (platform::HoldDirectory), so that
// each move's look at the door information files, their claim and their
// rewrite reach it from there. Nothing for "", the current directory,
// which is held by itself, nor for a directory that is not there.
void HoldBoardDirectory(std::string_view hostDir);

// The door information file a move would rewrite for `hostDir`: the
// newest candidate in it, after the trailing "\" it adds.
std::string DoorFileToRewrite(std::string_view hostDir);

// Whether a move could take the door information file `path` now, changing
// nothing and logging nothing (what vortan --check asks): 0 when it opens,
// has at least 16 lines and could be claimed for the rewrite; otherwise the
// DOS code, or platform::kDataInvalid for fewer than 16 lines. The opens
// retry the results `isBusy` counts as busy, for ten seconds.
uint16_t DoorFileRewritable(const std::string& path, BusyTest isBusy = IsFileBusy);
