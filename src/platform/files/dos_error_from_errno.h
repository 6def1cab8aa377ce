// The file layer's table from host errors to DOS error codes: the one place
// where an errno becomes a code.
#pragma once

#include <cstdint>

namespace platform::internal {

// What the failing host call was doing; only an I/O error (EIO) tells the
// three apart: kReadFault, kWriteFault, or kGeneralFailure otherwise.
enum class HostStep { kOther, kRead, kWrite };

// The DOS error code for `error` (an errno value); kGeneralFailure for an
// error the table does not know.
uint16_t DosErrorFromErrno(int error, HostStep step = HostStep::kOther);

}  // namespace platform::internal
