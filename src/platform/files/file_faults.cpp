// Fault switches of the file layer.
#include "platform/file_faults.h"

namespace platform::internal {
namespace {

FileFaults Faults;

}  // namespace

void SimulateDiskFullAfter(int64_t bytes) { Faults.writeBytesLeft = bytes < 0 ? -1 : bytes; }

void SimulateMountWithoutLocks(bool on) { Faults.noLocks = on; }

FileFaults& ActiveFileFaults() { return Faults; }

}  // namespace platform::internal
