// Commits on the host: what CommitFile, CommitDirectoryEntry and the held
// file's replacement ask of the host to make their changes durable.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform::internal {

// fdatasync (`dataOnly`) or fsync of `fd`, retried when a signal cuts it
// short; 0, or the errno. The test switch CommitsFail gives EIO without
// asking the host.
int CommitDescriptor(int fd, bool dataOnly);

// The DOS code of a failed commit's errno: kWriteFault for data the host
// lost or could not store (EIO, ENOSPC, EDQUOT), else the table's code.
uint16_t CommitFailure(int error);

// The type of the file system mounted as `device` (a st_dev) as this
// process's table of mounts names it ("ext4", "fuse.glusterfs"), read from
// the kernel without a question to the file system; "" where it is not
// there.
std::string MountedType(uint64_t device);

// True for a type of file system whose disk is another host's, where a
// commit and a close are each a round trip to its servers.
bool TypeOfAnotherHost(std::string_view type);

// Every file system is looked at afresh at its next commit (ResetFiles).
void ForgetFileSystems();

}  // namespace platform::internal
