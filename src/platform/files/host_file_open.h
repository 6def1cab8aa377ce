// Opening the host file behind a DOS file handle: the entry found on disk,
// opened for what the mode needs, its sharing markers claimed, a create's
// file emptied, and the handle put in the table.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/files/dos_names.h"

namespace platform::internal {

enum class Creation { kNone, kCreate, kCreateNew };

// Opens the file `host` resolves the DOS `name` to, for a handle of `mode`
// (a valid one), and claims its sharing markers; a create makes the file
// when it is missing, a create-new only then. 0 with `handle` set; else
// the DOS code, noted for ExtendedError, and no file changed: a create
// empties the file only once its claim is granted, and a create-new that
// cannot claim the file it made on a mount without locks removes it.
uint16_t OpenHostFile(std::string_view name, HostName& host, uint8_t mode, Creation creation,
                      int16_t& handle);

}  // namespace platform::internal
