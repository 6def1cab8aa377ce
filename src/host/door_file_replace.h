// Replacing the board's door information file whole, so that the board
// always finds either the old file or the complete new one.
#pragma once

#include <cstdint>
#include <string_view>

// Writes `content` as the file `name` (a DOS name). First a compatibility
// read-write claim is taken on the file, busy results retried for ten
// seconds; a claim that still fails ends the program with the run-time
// error exit, as a failed create would.
// Under the claim the content goes to a new file of the door's own beside
// the file (platform::ReplaceHeldFile with the extension "$$$"), which gets
// the original's owner, group and mode and is renamed onto its name; where
// the name is a symbolic link, beside the file it leads to. Where no such
// file can be made or renamed, or it cannot have the original's owner and
// group, the file is rewritten in place through the claim.
// Returns 0 when the new content is in place. A write of the content that
// fails (platform::kWriteFault for a full disk or a file size limit, or
// another DOS code the platform gives), a failed close of the door's own
// file, or a failed seek before the rewrite in place gives that code: the
// door's own file is closed and removed, the claim given up, and the
// original left byte for byte as it was. A failed cut after the rewrite in
// place, or a failed close of the claim once the file is replaced, ends the
// program with the run-time error exit (platform::kDiskWriteError for the
// cut).
uint16_t ReplaceDoorFile(std::string_view name, std::string_view content);
