// Test support: what a test does to the host's files beyond their bytes
// (temp_dir.h): directories, symbolic links and FIFOs made, a file's mode
// and owner set, and what a name is, as the host keeps it. Paths are host
// paths; each call that changes something says whether the host did it.
#pragma once

#include <cstdint>
#include <string>

// The group argument of SetFileOwner and SetLinkOwner that leaves the
// group as it is.
constexpr uint32_t kKeepGroup = 0xFFFFFFFF;

// What a name is, looked at without following a link.
struct FileLook {
  bool found = false;        // something has the name (a dangling link too)
  bool regular = false;      // a regular file: not a link, directory, FIFO or device
  uint32_t mode = 0;         // the kind and the permission bits together, as the host has them
  uint32_t permissions = 0;  // the permission bits alone (07777)
  uint32_t owner = 0;        // the user id
  uint32_t group = 0;        // the group id
  uint64_t inode = 0;        // the host's number for the file
};

// `path` itself: a link is looked at, not what it leads to. Nothing found
// leaves every field as a default FileLook has it.
FileLook LookAtName(const std::string& path);

// A new directory `path` of `mode`, less the umask's bits; false when it
// cannot be made (it is there already, its parent is not).
bool MakeDirectoryOfMode(const std::string& path, uint32_t mode);

// A symbolic link `link` that leads to `target`, taken as it is written
// (relative to the link's folder when it is relative); false when it
// cannot be made.
bool MakeSymlink(const std::string& target, const std::string& link);

// A FIFO `path` of `mode`, less the umask's bits; false when it cannot be
// made.
bool MakeFifo(const std::string& path, uint32_t mode);

// Sets the permission bits (07777, setgid and sticky included) of what
// `path` leads to; false when the host refuses.
bool SetFileMode(const std::string& path, uint32_t mode);

// Gives what `path` leads to the owner `user` and group `group` (kKeepGroup
// for the group it has); false when the host refuses (only root may give a
// file away).
bool SetFileOwner(const std::string& path, uint32_t user, uint32_t group = kKeepGroup);

// As SetFileOwner, for the link `link` itself.
bool SetLinkOwner(const std::string& link, uint32_t user, uint32_t group = kKeepGroup);

// Sets this process's umask to `mask` and gives the one it had.
// TempDirTest puts the test's first umask back at its end.
uint32_t SetUmask(uint32_t mask);
