// Host errors as DOS error codes: the one place where errno becomes a code.
#pragma once

#include <cstdint>

namespace platform::internal {

// What the failing host call was doing; only an I/O error (EIO) tells the
// three apart: 30 read fault, 29 write fault, 31 general failure otherwise.
enum class HostStep { kOther, kRead, kWrite };

// The DOS error code for `error` (an errno value); 31 (general failure) for
// an error the table does not know.
uint16_t DosErrorFromErrno(int error, HostStep step = HostStep::kOther);

}  // namespace platform::internal
