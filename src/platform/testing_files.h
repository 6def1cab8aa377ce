// File faults and file triggers for tests: switches that make the host
// fail as a full disk or a mount without locks would, and actions that run
// when the program has written, closed, created, deleted or renamed a file
// of a given name. Tests call it, the program never does;
// files/testing_files.cpp carries it out.
//
// testing::Reset() turns every switch off and drops every trigger.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

namespace platform::testing {

// The disk fills up: host writes take `bytes` more bytes in all, then fail with ENOSPC.
void DiskFullAfter(uint64_t bytes);
// The disk has room again: host writes take what they are given.
void DiskHasRoom();
// A mount that cannot hold locks (`on`): every lock call fails with EOPNOTSUPP.
void MountWithoutLocks(bool on);
// A disk that loses what it was given (`on`): every commit (CommitFile,
// CommitDirectoryEntry, the commits of a held file's replacement) fails
// with EIO, without asking the host.
void CommitsFail(bool on);

// How many directories the file layer has listed so far (each a host
// open, its reads and a close), across resets: tests take differences.
uint64_t DirectoryListings();

// Each trigger runs `action` once, right after the first step of its kind
// that succeeds on a file (not a device) whose last component is `name`,
// compared without regard to case. A failed step does not count (deleting
// a file that is not there deletes nothing). Triggers run in the order they
// were set, before the step's call returns; an action may set faults, make
// host changes, set more triggers (which wait for a later step) and make
// platform calls.
using FileAction = std::function<void()>;
void AfterCreate(std::string_view name, FileAction action);  // a create or create-new
void AfterWrite(std::string_view name, FileAction action);   // a write, or a cut by a 0-byte write
void AfterClose(std::string_view name, FileAction action);   // the handle's close
void AfterDelete(std::string_view name, FileAction action);
void AfterRename(std::string_view name, FileAction action);  // renamed from or onto `name`
// Runs `action` once, right after a create-new has made `name` on the host
// and before it claims the new file's sharing: the moment at which another
// node may open the new file first.
void AfterExclusiveCreate(std::string_view name, FileAction action);
// Runs `action` once, right after an open, create or create-new of `name`
// has taken the file's sharing guard for its claim and before it checks
// and lets go: the moment at which a process stopped holds up every other
// open of the file.
void AfterGuardTaken(std::string_view name, FileAction action);

}  // namespace platform::testing
