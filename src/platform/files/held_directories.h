// Directories held for the run, as a DOS program's current directory was:
// the current directory, and those the program holds (HoldDirectory). Each
// is opened once; names in it and below it are then reached from its
// descriptor, without a look at the directories on the way to it, which on
// a network file system is a round trip or more for each.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <string>

namespace platform::internal {

// A host path as the *at calls reach it: from the held directory that
// holds it most closely, or by the path itself.
struct HostPlace {
  int at = AT_FDCWD;   // a held directory's descriptor (never closed by the
                       // caller), or AT_FDCWD
  std::string below;   // the path below `at` ("" for the held directory
                       // itself), or the whole path where `at` is AT_FDCWD
  bool held() const { return at != AT_FDCWD; }
  // `below` as a name for the *at calls: "." for the held directory itself.
  const char* name() const { return below.empty() ? "." : below.c_str(); }
};

// Where `path` (an absolute host path) is reached from.
HostPlace PlaceOf(const std::string& path);

// True when `path` is a held directory: a directory, as the program found
// it when it held it.
bool IsHeldDirectory(const std::string& path);

// Holds the current directory, `cwd` as the host names it now, unless it is
// held so already: the next names relative to it are reached from it.
void HoldCurrentDirectory(const std::string& cwd);

// The host's stat of `path` through its place; `follow`: a link as the
// last component is followed. 0, or -1 with errno.
int StatPlace(const std::string& path, struct stat& st, bool follow);

// A new descriptor of the directory `path`, opened with `flags` (O_RDONLY
// or O_PATH, with O_DIRECTORY and O_CLOEXEC added): a duplicate of a held
// directory's own, or an open from the held directory above it, or by the
// path. -1 with errno.
int OpenDirectoryPlace(const std::string& path, int flags);

// The descriptor that lists the directory `path` from its first entry, for
// a listing; `opened` true when the caller must close it (it is not a held
// one). -1 with errno.
int ListingDescriptor(const std::string& path, bool& opened);

// Every held directory let go (ResetFiles).
void ForgetHeldDirectories();

}  // namespace platform::internal
