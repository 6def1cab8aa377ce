// Replacing the board's door information file whole, so that the board
// always finds either the old file or the complete new one.
#pragma once

#include <string_view>

// Writes `content` as the file `name` (a DOS name). First a compatibility
// read-write claim is taken on the file, busy results retried for ten
// seconds; a claim that still fails ends the program with the run-time
// error exit, as a failed create would.
// Under the claim the content goes to a file of the door's own beside it
// (the name with the extension "$$$"; a stale one is removed first), which
// gets the original's mode and group and is renamed onto the name the
// directory holds, in its own case. Where that file cannot be made or
// renamed, or the name is a symbolic link, the file is rewritten in place
// through the claim. A failed write or close ends the program with the
// run-time error exit, the original left as it was where it can be.
void ReplaceDoorFile(std::string_view name, std::string_view content);
