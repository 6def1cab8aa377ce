// Opening a directory entry for a handle, with what a directory that other
// users share asks: a link that one of them planted is not followed, and a
// file that is not a regular one (a FIFO, a device, a directory) is not
// opened for use, nor waited on.
#pragma once

#include <sys/stat.h>

#include <string>

#include "platform/files.h"

namespace platform::internal {

struct EntryOpen {
  int fd = -1;     // the descriptor, blocking, close-on-exec; -1 on failure
  int error = 0;   // the errno of a failure
  OpenRefusal refusal = OpenRefusal::kNone;  // a failure no retry can cure
  struct stat st {};  // the opened file, as the open found it
};

// Opens `leaf` in the host directory `directory` with `flags` (the access
// mode, O_CREAT, O_EXCL; a new file gets 0666 less the umask). A symbolic
// link as `leaf` is followed only when its directory is one no other user
// can write (neither group- nor other-writable, and owned by this process's
// user) or the link's owner is this process's user or, unless this process
// runs as root, the directory's owner; so on for a link it leads to. Otherwise the open fails with
// kForeignLink. An entry that is not a regular file fails with
// kNotRegularFile, without blocking: a FIFO with no writer is not waited
// for.
EntryOpen OpenEntry(const std::string& directory, const std::string& leaf, int flags);

// What an open has just seen of the file open on `fd`: its kind, identity
// (st_dev, st_ino), owner, group and mode as the host keeps them from the
// open's own look at the name, without asking a network file system's
// server again. These never change for a file (its kind and identity) or
// change only by a chmod or chown; its length, which another process may
// change at any time, is not to be taken from here. 0, or -1 with errno.
int LookAtOpened(int fd, struct stat& st);

// What the entry `name` of `directory` is now (no link followed): its kind
// and identity, from a look at the name as a stat makes it, without asking
// again for attributes that do not change. 0, or -1 with errno.
int LookAtName(int directory, const char* name, struct stat& st);

}  // namespace platform::internal
