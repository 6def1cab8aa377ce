// One open, a read per batch of entries, one close: no look at the
// directory beyond that, as the names are all a lookup needs.
#include "platform/files/directory_entries.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <vector>

namespace platform::internal {
namespace {

// Room for some hundreds of entries: a board's directory in one read.
constexpr size_t kBatchBytes = 32768;

uint64_t Listings = 0;

}  // namespace

uint64_t DirectoryListingCount() { return Listings; }

int ForEachEntry(const std::string& directory,
                 const std::function<bool(std::string_view)>& each) {
  int fd = -1;
  do {
    fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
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
      if (name != "." && name != "..") more = each(name);
    }
  }
  close(fd);
  return error;
}

}  // namespace platform::internal
