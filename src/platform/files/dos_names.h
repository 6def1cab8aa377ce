// DOS names to host paths: drives, separators, "..", case-blind lookup and
// the devices NUL and CON.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace platform::internal {

enum class Device { kNone, kNul, kCon };

struct HostName {
  std::string path;       // the host path; existing components in their on-disk case
  std::string directory;  // the host directory that holds the last component
  std::string leaf;       // the last component as on disk, or as spelled when missing
  std::string spelled;    // the last component as the DOS name spells it
  bool exists = false;    // the last component is in the directory (a dangling link counts)
  bool asSpelled = false;  // nothing was looked up (NameLookup::kNone)
  bool looked = false;    // `entry` holds the look at the last component (not following a link)
  struct stat entry {};
  Device device = Device::kNone;  // NUL or CON, in any directory, any extension
};

// How much of a name ResolveDosName looks up on disk.
enum class NameLookup {
  kWhole,        // every directory on the way and the last component
  kDirectories,  // the directories; the last component stays as spelled
  kNone,         // nothing: the name as spelled, for a caller that tries it
                 // and looks the name up only when no entry is spelled so
};

// Resolves a DOS name. Every directory on the way must exist (else
// kPathNotFound); the last component need not. Gives kPathNotFound for an
// unmapped drive, an empty name, a NUL byte or a component longer than the
// host stores; kAccessDenied when a directory on the way cannot be
// searched. Short of kWhole, `exists` is false and `leaf` as spelled; with
// kNone nothing on disk is looked at (`asSpelled`), so a directory missing
// on the way is for the caller to find.
uint16_t ResolveDosName(std::string_view name, HostName& out,
                        NameLookup lookup = NameLookup::kWhole);

// The entry of `directory` that differs from `component` only in case,
// from a scan of the directory: the exact spelling when it is there,
// otherwise the first in byte order. Gives 0, kFileNotFound, or
// kPathNotFound when the directory cannot be listed (it is not there as
// spelled, say).
uint16_t FindEntryByScan(const std::string& directory, const std::string& component,
                         std::string& onDisk);

// The host directory of drive `letter` (A..Z): VORTAN_DRIVE_X, or for C:
// the start directory; with symbolic links resolved where it exists. "" for
// an unmapped drive. Links are resolved once for each setting of the drive,
// when its directory is first found.
std::string DriveDirectory(char letter);

// Every drive is looked up afresh at its next use (ResetFiles).
void ForgetDriveDirectories();

// The drive whose directory holds `hostDirectory` most closely (the longest
// drive directory; ties to the lowest letter), and the rest of the path
// below it ("" at its root). Gives '\0' when no mapped drive holds it.
char DriveHolding(const std::string& hostDirectory, std::string& below);

// Notes the host's current directory as the start directory (StartDirectory
// does this at its first call; ResetFiles again).
void CaptureStartDirectory();

// The host's current directory, "" when it cannot be read.
std::string HostCurrentDirectory();

// `directory` + "/" + `component`, without doubling the root's "/".
std::string JoinPath(const std::string& directory, const std::string& component);

// ASCII case folding: only the letters a to z have a case.
char FoldCase(char c);
bool SameNameIgnoringCase(std::string_view a, std::string_view b);

}  // namespace platform::internal
