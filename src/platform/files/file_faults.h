// What the file layer asks of the test platform's file faults and triggers
// (testing_files.h): the switches' state, read at each host write and lock
// call, and the steps that may set off a trigger.
#pragma once

#include <cstdint>
#include <string_view>

namespace platform::internal {

struct FileFaults {
  int64_t writeBytesLeft = -1;  // bytes until the disk is full; -1 for no limit
  bool noLocks = false;         // lock calls fail with EOPNOTSUPP
  bool commitsFail = false;     // commits of files and directories fail with EIO
};
FileFaults& ActiveFileFaults();

// The steps on a file that a trigger waits for. kExclusiveCreate is the
// moment a create-new has made the file on the host, before its claim;
// kGuardTaken the moment an open's claim holds the sharing guard.
enum class FileStep { kExclusiveCreate, kGuardTaken, kCreate, kWrite, kClose, kDelete, kRename };

// Runs, and drops, the triggers waiting for `step` on a file whose last
// component is `name` (or, for a rename, `newName`); a device, which has
// no name here (""), sets off none. The file layer calls it once the step
// has succeeded, as the last thing before its call returns (kExclusiveCreate:
// as soon as the host has made the file; kGuardTaken: as soon as the guard
// is held; ReplaceHeldFile: after each step of its new file, under the
// working name).
void FileStepDone(FileStep step, std::string_view name, std::string_view newName = {});

// Every switch off, no trigger (ResetFiles).
void ClearFileFaults();

// Forgets the prepared replacement and the working directories used
// (held_file_replace.cpp), closing their descriptors (ResetFiles).
void ForgetHeldReplacements();

// The held write of VORTAN_TEST_HOLD_WRITE (files/held_write.cpp): called
// before each host write to a file with last component `name`; waits there
// once, at the first such write to the file the setting names.
void HoldBeforeWrite(std::string_view name);
void ResetHeldWrite();

}  // namespace platform::internal
