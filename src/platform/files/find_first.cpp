// Find-first (4Eh): the first entry of a directory that a name or a
// wildcard pattern matches, with its last-written date and time; and which
// of several names a directory holds, from its listing alone.
#include <dirent.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <span>
#include <string>
#include <vector>

#include "platform/dos_codes.h"
#include "platform/files/directory_entries.h"
#include "platform/files/dos_error_from_errno.h"
#include "platform/files/dos_names.h"
#include "platform/files/file_table.h"
#include "platform/files/held_directories.h"
#include "platform/files.h"
#include "platform/wait.h"

namespace platform {
namespace {

using internal::Failed;
using internal::FoldCase;

// "*" matches any run of characters, "?" any one, without regard to case.
bool Matches(std::string_view pattern, std::string_view name) {
  size_t p = 0;
  size_t n = 0;
  size_t starAt = std::string_view::npos;  // the last "*" seen, to back up to
  size_t starName = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || FoldCase(pattern[p]) == FoldCase(name[n]))) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      starAt = p++;
      starName = n;
    } else if (starAt != std::string_view::npos) {
      p = starAt + 1;
      n = ++starName;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

// As DOS matches: a pattern ending in ".*" also takes a name without an
// extension, so "*.*" finds every name.
bool DosMatches(std::string_view pattern, std::string_view name) {
  if (Matches(pattern, name)) return true;
  if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" &&
      name.find('.') == std::string_view::npos) {
    return Matches(pattern.substr(0, pattern.size() - 2), name);
  }
  return false;
}

void PackDateTime(time_t when, uint16_t& date, uint16_t& time) {
  struct tm local = {};
  localtime_r(&when, &local);
  int year = local.tm_year + 1900;
  if (year < 1980) {  // before DOS's epoch: its first moment
    date = (1 << 5) | 1;
    time = 0;
    return;
  }
  if (year > 2107) {  // past what the packed year holds: its last moment
    date = static_cast<uint16_t>((127 << 9) | (12 << 5) | 31);
    time = static_cast<uint16_t>((23 << 11) | (59 << 5) | 29);
    return;
  }
  date = static_cast<uint16_t>(((year - 1980) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
  time = static_cast<uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) |
                               (std::min(local.tm_sec, 59) / 2));
}

// `seen`, when given, is the entry as the name's lookup just found it.
uint16_t Describe(const std::string& directory, const std::string& name, FoundFile& found,
                  const struct stat* seen = nullptr) {
  const std::string path = internal::JoinPath(directory, name);
  struct stat st;
  if (seen != nullptr && !S_ISLNK(seen->st_mode)) {
    st = *seen;
  } else if (internal::StatPlace(path, st, true) != 0 && internal::StatPlace(path, st, false) != 0) {
    return Failed(internal::DosErrorFromErrno(errno));
  }
  found.name = name;
  PackDateTime(st.st_mtime, found.date, found.time);
  found.size = st.st_size > 0xFFFFFFFF ? 0xFFFFFFFF : static_cast<uint32_t>(st.st_size);
  found.attributes = 0;
  if (S_ISDIR(st.st_mode)) found.attributes |= 0x10;
  if ((st.st_mode & 0222) == 0) found.attributes |= 0x01;
  return 0;
}

// The names of one directory as one listing found them, for the other
// names of the same find (FindFirstOfEach) to be settled by.
struct Listing {
  std::string directory;
  bool taken = false;
  int error = 0;  // the listing's errno; names read before it still count
  std::vector<std::string> names;
};

// As FindEntryByScan, from `listing` (taken now where it is not yet).
uint16_t FindInListing(Listing& listing, const std::string& directory,
                       const std::string& component, std::string& onDisk) {
  if (!listing.taken || listing.directory != directory) {
    listing = Listing{directory, true, 0, {}};
    listing.error = internal::ForEachEntry(directory, [&](std::string_view name) {
      listing.names.emplace_back(name);
      return true;
    });
  }
  bool matched = false;
  for (const std::string& name : listing.names) {
    if (!internal::SameNameIgnoringCase(name, component)) continue;
    if (name == component) {
      onDisk = name;
      return 0;
    }
    if (!matched || name < onDisk) onDisk = name;
    matched = true;
  }
  if (matched) return 0;
  return listing.error == 0 ? kFileNotFound : kPathNotFound;
}

// A name without wildcards, `host` as spelled: one look when the disk
// holds it so spelled; otherwise its directories are looked up and the
// last component is found in any case. With `listing` the directory as
// spelled is listed at most once for every name of one find, and a name
// there is settled by that listing.
uint16_t FindNamed(std::string_view pattern, internal::HostName& host, FoundFile& found,
                   Listing* listing = nullptr) {
  if (host.spelled.empty()) return Failed(kFileNotFound);  // a directory, not a name in it
  std::string onDisk;
  if (host.asSpelled) {
    // A directory listed whole has shown every name it holds.
    const bool listed = listing != nullptr && listing->taken && listing->error == 0 &&
                        listing->directory == host.directory;
    struct stat st;
    if (!listed && internal::StatPlace(host.path, st, false) == 0) {
      return Describe(host.directory, host.leaf, found, &st);
    }
    // A directory that lists as spelled is the one the name is in: its scan
    // settles the name.
    const uint16_t code = listing != nullptr
                              ? FindInListing(*listing, host.directory, host.spelled, onDisk)
                              : internal::FindEntryByScan(host.directory, host.spelled, onDisk);
    if (code == 0) return Describe(host.directory, onDisk, found);
    if (code == kFileNotFound) return Failed(kFileNotFound);
  }
  const std::string spelledDirectory = host.directory;
  if (uint16_t code =
          internal::ResolveDosName(pattern, host, internal::NameLookup::kDirectories)) {
    return Failed(code);
  }
  if (host.directory == spelledDirectory) {  // where the look found no entry spelled so
    if (internal::FindEntryByScan(host.directory, host.spelled, onDisk) != 0) {
      return Failed(kFileNotFound);
    }
    return Describe(host.directory, onDisk, found);
  }
  if (uint16_t code = internal::ResolveDosName(pattern, host)) return Failed(code);
  if (!host.exists) return Failed(kFileNotFound);
  return Describe(host.directory, host.leaf, found, host.looked ? &host.entry : nullptr);
}

// Find-first of one pattern; `listing` as for FindNamed.
uint16_t FindOne(std::string_view pattern, FoundFile& found, Listing* listing) {
  found = FoundFile{};
  internal::HostName host;
  if (uint16_t code = internal::ResolveDosName(pattern, host, internal::NameLookup::kNone)) {
    return Failed(code);
  }
  if (host.spelled.find_first_of("*?") == std::string::npos) {
    return FindNamed(pattern, host, found, listing);
  }
  if (uint16_t code =
          internal::ResolveDosName(pattern, host, internal::NameLookup::kDirectories)) {
    return Failed(code);
  }
  const std::string& wanted = host.spelled;
  // Directory order means nothing on the host: the first in byte order.
  std::string first;
  bool matched = false;
  const int error = internal::ForEachEntry(host.directory, [&](std::string_view name) {
    if (DosMatches(wanted, name) && (!matched || name < first)) {
      first = name;
      matched = true;
    }
    return true;
  });
  if (error != 0 && !matched) return Failed(internal::DosErrorFromErrno(error));
  if (!matched) return Failed(kNoMoreFiles);
  return Describe(host.directory, first, found);
}

}  // namespace

uint16_t FindFirst(std::string_view pattern, FoundFile& found) {
  ServicePoint();
  return FindOne(pattern, found, nullptr);
}

void FindFirstOfEach(std::span<const std::string> patterns, std::vector<FoundFile>& found,
                     std::vector<uint16_t>& codes) {
  found.assign(patterns.size(), FoundFile{});
  codes.assign(patterns.size(), 0);
  Listing listing;
  for (size_t i = 0; i < patterns.size(); ++i) {
    ServicePoint();
    codes[i] = FindOne(patterns[i], found[i], &listing);
  }
}

}  // namespace platform

namespace platform {

uint16_t ListNamesIn(std::span<const std::string> names, std::vector<ListedKind>& kinds,
                     std::vector<std::string>& onDisk) {
  ServicePoint();
  kinds.clear();
  onDisk.clear();
  std::vector<internal::HostName> hosts(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (uint16_t code = internal::ResolveDosName(names[i], hosts[i], internal::NameLookup::kNone)) {
      return Failed(code);
    }
    if (hosts[i].spelled.empty() || hosts[i].spelled.find_first_of("*?") != std::string::npos ||
        hosts[i].directory != hosts[0].directory) {
      return Failed(kPathNotFound);
    }
  }
  if (names.empty()) return 0;
  // As a lookup takes a name: the exact spelling, else the first in byte
  // order that differs only in case.
  std::vector<ListedKind> listed(names.size(), ListedKind::kMissing);
  std::vector<std::string> held(names.size());
  const int error = internal::ForEachEntryWithType(
      hosts[0].directory, [&](std::string_view name, unsigned char type) {
        for (std::size_t i = 0; i < names.size(); ++i) {
          const std::string& spelled = hosts[i].spelled;
          if (!internal::SameNameIgnoringCase(name, spelled)) continue;
          const bool first = listed[i] == ListedKind::kMissing;
          if (!first && (held[i] == spelled || (name != spelled && name > held[i]))) continue;
          held[i] = name;
          listed[i] = type == DT_REG   ? ListedKind::kFile
                      : type == DT_DIR ? ListedKind::kDirectory
                                       : ListedKind::kOther;
        }
        return true;
      });
  if (error != 0) {
    return Failed(error == ENOENT || error == ENOTDIR ? kPathNotFound
                                                      : internal::DosErrorFromErrno(error));
  }
  kinds = std::move(listed);
  onDisk = std::move(held);
  return 0;
}

}  // namespace platform
