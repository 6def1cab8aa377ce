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

// How many times ForEachEntry has opened a directory to list it, for the
// test counters.
uint64_t DirectoryListingCount();

}  // namespace platform::internal
