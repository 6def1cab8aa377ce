// Returning time to the board: line 16 ("Extra Time", seconds) of the
// newest door information file in the board's directory, which the board
// reads back when the door ends.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "fileio/open_retrying.h"
#include "platform/dos_codes.h"

// Changes line 16 of the newest door information file in `hostDir` by
// `minutes` * 60 seconds (+N after a withdrawal, -N after a deposit). A
// hostDir of more than 2 characters gets a trailing "\" when it lacks one.
// The file is read (read deny-none, busy results retried for ten seconds),
// every line cut to 80 characters and carried through, and replaced whole
// (ReplaceDoorFile). A line 16 that is not a number counts as 0; a sum
// outside the signed 32-bit range changes nothing and gives
// platform::kRangeCheckError. Under /debug the directory, the
// file's name, the open's result and the new line 16 go to the activity log.
// Returns 0 when line 16 was rewritten; the open's DOS code when the file
// could not be opened (nothing changed); platform::kDataInvalid when it has
// fewer than 16 lines (written back unchanged); the code of ReplaceDoorFile
// (platform::kWriteFault for a full disk) when the new file could not be
// written (the board's file as it was). Under /debug the steps go to the
// activity log.
uint16_t ReturnTimeToHost(int32_t minutes, std::string_view hostDir);

// Whether ReturnTimeToHost could move minutes now: 0 when the newest door
// information file in `hostDir` is found, has at least 16 lines and could
// be claimed for the rewrite under the sharing rules; otherwise the DOS
// code, or platform::kDataInvalid for fewer than 16 lines. Busy results are
// retried as the bounded retrying open does. Changes nothing. Under /debug
// a check that fails logs the directory and the file's name as
// ReturnTimeToHost does, and ".   IOREsult rc = " with its code; one that
// passes logs nothing, as ReturnTimeToHost then logs them.
uint16_t HostFileReady(std::string_view hostDir);

// The door information file ReturnTimeToHost would rewrite for `hostDir`:
// the newest candidate in it, after the trailing "\" it adds.
std::string DoorFileToRewrite(std::string_view hostDir);

// HostFileReady's check of the door information file `path` itself, which
// logs nothing: 0 when it opens, has at least 16 lines and could be
// claimed for the rewrite; otherwise the DOS code, or
// platform::kDataInvalid for fewer than 16 lines. Changes nothing. The
// opens retry the results `isBusy` counts as busy, for ten seconds.
uint16_t DoorFileRewritable(const std::string& path, BusyTest isBusy = IsFileBusy);
