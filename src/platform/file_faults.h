// Fault switches of the file layer, for tests: each makes the host fail the
// way a real mount or disk would. ResetFiles turns them all off.
#pragma once

#include <cstdint>

namespace platform::internal {

// Host writes take `bytes` more bytes in all and then fail with ENOSPC, as
// a disk that fills up; a negative count turns the switch off.
void SimulateDiskFullAfter(int64_t bytes);

// Every lock call fails with EOPNOTSUPP, as on a mount that cannot hold
// locks.
void SimulateMountWithoutLocks(bool on);

// What the file layer asks of the switches.
struct FileFaults {
  int64_t writeBytesLeft = -1;  // bytes until the disk is full; -1 for no limit
  bool noLocks = false;         // lock calls fail with EOPNOTSUPP
};
FileFaults& ActiveFileFaults();

}  // namespace platform::internal
