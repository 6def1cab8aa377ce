// Commits on the host: what CommitFile, CommitDirectoryEntry and the held
// file's replacement ask of the host to make their changes durable.
#pragma once

#include <cstdint>

namespace platform::internal {

// fdatasync (`dataOnly`) or fsync of `fd`, retried when a signal cuts it
// short; 0, or the errno. The test switch CommitsFail gives EIO without
// asking the host.
int CommitDescriptor(int fd, bool dataOnly);

// The DOS code of a failed commit's errno: kWriteFault for data the host
// lost or could not store (EIO, ENOSPC, EDQUOT), else the table's code.
uint16_t CommitFailure(int error);

}  // namespace platform::internal
