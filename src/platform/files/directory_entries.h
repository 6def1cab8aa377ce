// The names a host directory holds, read in a few large batches.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace platform::internal {

// Calls `each` with every name in `directory` but "." and "..", until it
// gives false. Gives 0, or the errno of a failed open or read (the names
// read before a failed read have been seen).
int ForEachEntry(const std::string& directory, const std::function<bool(std::string_view)>& each);

// ForEachEntry with each name's type as the listing gives it (DT_REG,
// DT_DIR, DT_LNK, ...; DT_UNKNOWN where the file system does not say).
int ForEachEntryWithType(const std::string& directory,
                         const std::function<bool(std::string_view, unsigned char)>& each);

// How many times ForEachEntry has opened a directory to list it, for the
// test counters.
uint64_t DirectoryListingCount();

}  // namespace platform::internal
