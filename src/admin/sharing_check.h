// check-sharing DIR: whether the door's file sharing holds between two
// hosts (or two mounts) that share DIR. The check runs once on each, at
// about the same time; the two meet in DIR's file VSHARE.CHK, which they
// open only through the door's own file layer, as the door opens
// VORTAN.DAT: read-write in compatibility mode, which keeps every other
// node out while it is held.
//
//  1. Each side takes a place in the file; the first waits for the second.
//  2. The first holds the file; the second tries to open it meanwhile. Its
//     open must be refused while the file is held (the locks reach across);
//     it says so in a second file, VSHARE.PRB, at which the first lets go,
//     and then its open must succeed.
//  3. Each side makes a number of updates under the lock, in several
//     processes at once as a board's nodes on one host make them, each
//     update reading every other update back first: a write under the lock
//     on one side must be seen under the lock on the other (no cache in the
//     way), or an update is lost, which both sides notice.
//
// The last side to finish removes the file. A mount that cannot hold the
// locks at all answers the first open with DOS error 50.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The results, with the meanings of the admin program's exit codes.
constexpr int kSharingHolds = 0;      // both checks passed
constexpr int kSharingNotChecked = 1; // the check could not be made (no second side, no file)
constexpr int kSharingFails = 4;      // the sharing does not hold: a fault was found

struct SharingCheckOptions {
  std::string directory;           // the shared directory: a DOS name or a host path
  uint32_t meetSeconds = 120;      // how long the first side waits for the second
  uint32_t holdMs = 30'000;        // the longest the first side holds the file in step 2
  int32_t updates = 100;           // updates each side makes in step 3
  int32_t processes = 4;           // the side's processes that make them, at once (a host's nodes)
  uint32_t updatePauseMs = 0;      // between a side's updates (none: they meet at the lock)
  void (*say)(std::string_view line) = nullptr;  // where the report's lines go
};

// Runs this side's half of the check and reports each finding through
// `say`; gives one of the results above.
int RunSharingCheck(const SharingCheckOptions& options);
