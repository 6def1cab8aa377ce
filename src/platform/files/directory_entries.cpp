// One open, a read per batch of entries, one close: no look at the
// directory beyond that, as the names are all a lookup needs. A held
// directory is read through its own descriptor from the first entry, with
// no open or close.
#include "platform/files/directory_entries.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <vector>

#include "platform/files/held_directories.h"

namespace platform::internal {
namespace {

// Room for some hundreds of entries: a board's directory in one read.
constexpr size_t kBatchBytes = 32768;

uint64_t Listings = 0;

}  // namespace

uint64_t DirectoryListingCount() { return Listings; }

int ForEachEntry(const std::string& directory,
                 const std::function<bool(std::string_view)>& each) {
  return ForEachEntryWithType(directory,
                              [&](std::string_view name, unsigned char) { return each(name); });
}

int ForEachEntryWithType(const std::string& directory,
                         const std::function<bool(std::string_view, unsigned char)>& each) {
  bool opened = false;
  const int fd = ListingDescriptor(directory, opened);
  if (fd < 0) return errno;
  ++Listings;
  std::vector<char> batch(kBatchBytes);
  int error = 0;
  bool more = true;
  while (more) {
    const ssize_t got = getdents64(fd, batch.data(), batch.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) error = errno;
    if (got <= 0) break;
    for (ssize_t at = 0; more && at < got;) {
      const auto* entry = reinterpret_cast<const struct dirent64*>(batch.data() + at);
      at += entry->d_reclen;
      const std::string_view name = entry->d_name;
      if (name != "." && name != "..") more = each(name, entry->d_type);
    }
  }
  if (opened) close(fd);
  return error;
}

}  // namespace platform::internal
