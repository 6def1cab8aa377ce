// DOS names to host paths.
//
// A name is split into a root (a drive's directory, or "/" for a host path
// or a current directory under no drive) and the components below it; ".."
// never climbs above the root, as on DOS. Each directory on the way and the
// last component are then looked up on disk, the exact spelling first and
// otherwise the first entry, in byte order, that differs only in case; for
// a caller that tries the name as spelled, as much of that as it asks for.
#include "platform/files/dos_names.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/dos_codes.h"
#include "platform/files/directory_entries.h"
#include "platform/files/dos_error_from_errno.h"
#include "platform/files/held_directories.h"
#include "platform/environment.h"
#include "platform/internal.h"

namespace platform::internal {
namespace {

constexpr size_t kLongestComponent = NAME_MAX;

// A drive's directory as set and as found on disk, links resolved.
struct KnownDrive {
  std::string configured;
  std::string real;
  bool found = false;  // the directory was there
};
KnownDrive KnownDrives[26];

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

void SplitInto(std::string_view text, std::vector<std::string>& parts) {
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || IsSeparator(text[i])) {
      parts.emplace_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
}

bool IsDirectory(const std::string& path) {
  if (IsHeldDirectory(path)) return true;
  struct stat st;
  return StatPlace(path, st, true) == 0 && S_ISDIR(st.st_mode);
}

// Finds `component` in `directory`. Gives 0 with the name as the directory
// holds it, kFileNotFound when no entry matches, or the DOS code of a host
// error; the look at an entry spelled exactly so is kept in `out`.
uint16_t FindEntry(const std::string& directory, const std::string& component,
                   std::string& onDisk, HostName& out) {
  if (StatPlace(JoinPath(directory, component), out.entry, false) == 0) {
    onDisk = component;
    out.looked = true;
    return 0;
  }
  if (errno != ENOENT) return DosErrorFromErrno(errno);
  return FindEntryByScan(directory, component, onDisk) == 0 ? 0 : kFileNotFound;
}

// Finds the directory `component` in `directory`, following links as a
// path does: one look when the spelling is exact, the scan only on a miss.
// Gives 0 with its path, kPathNotFound when there is no such directory, or
// the DOS code of a host error.
uint16_t FindDirectory(const std::string& directory, const std::string& component,
                       std::string& path) {
  struct stat st;
  path = JoinPath(directory, component);
  if (IsHeldDirectory(path)) return 0;
  if (StatPlace(path, st, true) == 0) return S_ISDIR(st.st_mode) ? 0 : kPathNotFound;
  if (errno == ENOTDIR || errno == ELOOP) return kPathNotFound;  // no directory by that name
  if (errno != ENOENT) return DosErrorFromErrno(errno);
  std::string onDisk;
  if (FindEntryByScan(directory, component, onDisk) != 0) return kPathNotFound;
  if (onDisk == component) return kPathNotFound;  // an entry no look can follow
  path = JoinPath(directory, onDisk);
  return IsDirectory(path) ? 0 : kPathNotFound;
}

Device DeviceNamed(std::string_view leaf) {
  std::string_view base = leaf.substr(0, leaf.find('.'));
  if (!base.empty() && base.back() == ':') base.remove_suffix(1);
  if (SameNameIgnoringCase(base, "NUL")) return Device::kNul;
  if (SameNameIgnoringCase(base, "CON")) return Device::kCon;
  return Device::kNone;
}

// The root a name starts from and the components below it that come before
// the name's own (those of the current directory, for a relative name).
uint16_t StartingPoint(std::string_view& rest, std::string& root,
                       std::vector<std::string>& parts) {
  char drive = 0;
  if (rest.size() >= 2 && IsLetter(rest[0]) && rest[1] == ':') {
    drive = FoldCase(rest[0]);
    rest.remove_prefix(2);
  }
  if (drive == 0 && rest.front() == '/') {
    root = "/";
    return 0;
  }
  const bool fromRoot = !rest.empty() && IsSeparator(rest.front());
  if (drive != 0 && fromRoot) {  // the current directory plays no part
    root = DriveDirectory(drive);
    return root.empty() ? kPathNotFound : 0;
  }
  const std::string cwd = HostCurrentDirectory();
  std::string below;
  const char current = cwd.empty() ? 0 : DriveHolding(cwd, below);
  if (drive == 0 && !fromRoot) {
    if (cwd.empty()) return kPathNotFound;
    HoldCurrentDirectory(cwd);
    if (current == 0) {
      root = "/";
      SplitInto(cwd, parts);
    } else {
      root = DriveDirectory(current);
      SplitInto(below, parts);
    }
    return 0;
  }
  // "\NAME" with the current directory under no drive is on the default
  // drive, C:.
  if (drive == 0) drive = current != 0 ? current : 'C';
  root = DriveDirectory(drive);
  if (root.empty()) return kPathNotFound;
  if (!fromRoot && drive == current) SplitInto(below, parts);
  return 0;
}

}  // namespace

uint16_t FindEntryByScan(const std::string& directory, const std::string& component,
                         std::string& onDisk) {
  bool found = false;
  const int error = ForEachEntry(directory, [&](std::string_view name) {
    if (!SameNameIgnoringCase(name, component)) return true;
    if (name == component || !found || name < onDisk) onDisk = name;
    found = true;
    return name != component;
  });
  if (found) return 0;
  return error == 0 ? kFileNotFound : kPathNotFound;
}

char FoldCase(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string JoinPath(const std::string& directory, const std::string& component) {
  if (directory == "/") return "/" + component;
  return directory + "/" + component;
}

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  }
  return true;
}

std::string HostCurrentDirectory() {
  std::vector<char> buffer(PATH_MAX);
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return "";
    buffer.resize(buffer.size() * 2);
  }
  return buffer.data();
}

std::string DriveDirectory(char letter) {
  std::string directory = GetEnv(std::string("VORTAN_DRIVE_") + letter);
  if (directory.empty() && letter == 'C') directory = StartDirectory();
  if (directory.empty()) return "";
  // A drive stays where it was found for the run, as a mapped drive does;
  // another setting is looked up afresh, and so is one not found yet.
  const char upper = FoldCase(letter);
  if (upper < 'A' || upper > 'Z') return "";
  KnownDrive& known = KnownDrives[upper - 'A'];
  if (known.found && known.configured == directory) return known.real;
  known = KnownDrive{};
  known.configured = directory;
  if (char* real = realpath(directory.c_str(), nullptr)) {
    directory = real;
    free(real);
    known.found = true;
  }
  while (directory.size() > 1 && directory.back() == '/') directory.pop_back();
  known.real = directory;
  return directory;
}

void ForgetDriveDirectories() {
  for (KnownDrive& known : KnownDrives) known = KnownDrive{};
}

char DriveHolding(const std::string& hostDirectory, std::string& below) {
  char best = 0;
  size_t bestLength = 0;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const std::string drive = DriveDirectory(letter);
    if (drive.empty() || (best != 0 && drive.size() <= bestLength)) continue;
    std::string rest;
    if (drive == "/") {
      rest = hostDirectory.substr(1);
    } else if (hostDirectory == drive) {
      rest = "";
    } else if (hostDirectory.size() > drive.size() &&
               hostDirectory.compare(0, drive.size(), drive) == 0 &&
               hostDirectory[drive.size()] == '/') {
      rest = hostDirectory.substr(drive.size() + 1);
    } else {
      continue;
    }
    best = letter;
    bestLength = drive.size();
    below = rest;
  }
  return best;
}

uint16_t ResolveDosName(std::string_view name, HostName& out, NameLookup lookup) {
  out = HostName{};
  if (name.empty() || name.find('\0') != std::string_view::npos) return kPathNotFound;
  std::string root;
  std::vector<std::string> parts;
  std::string_view rest = name;
  if (uint16_t code = StartingPoint(rest, root, parts)) return code;
  SplitInto(rest, parts);

  std::vector<std::string> components;
  for (std::string& part : parts) {
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!components.empty()) components.pop_back();
      continue;
    }
    if (part.size() > kLongestComponent) return kPathNotFound;
    components.push_back(std::move(part));
  }
  if (components.empty()) lookup = NameLookup::kWhole;  // the root itself
  // The look at the first directory below the root looks at the root too.
  if (lookup != NameLookup::kNone && components.size() < 2 && !IsDirectory(root)) {
    return kPathNotFound;
  }

  std::string directory = root;
  for (size_t i = 0; i + 1 < components.size(); ++i) {
    if (lookup == NameLookup::kNone) {
      directory = JoinPath(directory, components[i]);
      continue;
    }
    std::string below;
    if (uint16_t code = FindDirectory(directory, components[i], below)) return code;
    directory = std::move(below);
  }
  out.directory = directory;
  if (components.empty()) {
    out.path = directory;
    out.exists = true;
    return 0;
  }
  out.spelled = components.back();
  out.device = DeviceNamed(out.spelled);
  out.asSpelled = lookup == NameLookup::kNone;
  if (lookup != NameLookup::kWhole) {
    out.leaf = out.spelled;
    out.path = JoinPath(directory, out.leaf);
    return 0;
  }
  uint16_t code = FindEntry(directory, out.spelled, out.leaf, out);
  if (code == kFileNotFound) {
    out.leaf = out.spelled;
  } else if (code != 0) {
    return code;
  } else {
    out.exists = true;
  }
  out.path = JoinPath(directory, out.leaf);
  return 0;
}

}  // namespace platform::internal
