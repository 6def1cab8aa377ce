// DOS file services on the host file system.
//
// Names are DOS names: "\" or "/" separate components, "X:" picks a drive
// (mapped through VORTAN_DRIVE_X; C: defaults to the directory the program
// started in), a name that begins with "\" is on the current drive, and a
// name that begins with "/" is a host path. Every component is looked up
// without regard to case; a new file gets the name as spelled, mode 0666
// less the umask. "NUL" and "CON" (any extension, any directory) are the
// null device and the console.
//
// Every operation returns a DOS result code: 0 for success, otherwise a DOS
// error (2 file not found, 3 path not found, 4 too many open files,
// 5 access denied, 6 handle invalid, 50 unsupported network request, 80
// file exists, 163 sharing violation through the critical-error path, ...).
// Host errors become DOS codes in one table (dos_errors.cpp).
//
// Sharing modes hold between processes and between handles of one process:
// the open mode byte is the DOS one, access in bits 0-2 (0 read, 1 write,
// 2 read-write), sharing in bits 4-6 (0 compatibility, 1 deny-all,
// 2 deny-write, 3 deny-read, 4 deny-none). A compatibility open counts as
// deny-write when it reads and deny-all when it writes. A refused open
// returns 163 when the new open is a compatibility open or a create, 5
// otherwise; ExtendedError() then gives 32 (sharing violation) either way,
// where a plain access denial gives 5. A process that dies releases every
// hold. Where the file system cannot hold the locks the open gives 50.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

constexpr int16_t kNoHandle = -1;

// DOS open mode bytes the program uses.
constexpr uint8_t kOpenRead = 0;
constexpr uint8_t kOpenWrite = 1;
constexpr uint8_t kOpenReadWrite = 2;

// Opens an existing file. On success `handle` is >= 0; on failure it is
// kNoHandle and the result is the DOS code.
uint16_t OpenFile(std::string_view name, uint8_t mode, int16_t& handle);

// DOS create (3Ch): creates the file, or empties an existing one, opened
// read-write in compatibility mode. A create that the sharing rules refuse
// leaves the existing file byte for byte as it was.
uint16_t CreateFile(std::string_view name, int16_t& handle);

// DOS create-new (5Bh): as CreateFile, but gives 80 when the file exists.
uint16_t CreateNewFile(std::string_view name, int16_t& handle);

// Closes the handle; 6 for a handle that is not open.
uint16_t CloseFile(int16_t handle);

// Reads up to `count` bytes at the handle's position; `got` is the number
// read (0 at the end of the file). On a host error `got` is 0 and the result
// is the DOS code. A handle opened without read access gives 5.
uint16_t ReadFile(int16_t handle, void* buffer, uint32_t count, uint32_t& got);

// Writes `count` bytes at the handle's position. A count of 0 cuts the file
// at the position, as DOS did. A write that the host takes only in part (a
// full disk, a size limit) is undone, the file cut back to its length before
// the write, and gives 29 (write fault) with `written` 0.
uint16_t WriteFile(int16_t handle, const void* buffer, uint32_t count, uint32_t& written);

// Moves the position: method 0 from the start, 1 from the current position,
// 2 from the end. `position` is the new position.
uint16_t SeekFile(int16_t handle, int32_t offset, uint8_t method, uint32_t& position);

// DOS lock/unlock region (5Ch), unlock = true to release.
uint16_t LockRegion(int16_t handle, bool unlock, uint32_t offset, uint32_t length);

// The extended error (59h) of the last failed file operation: 32 for a
// sharing conflict, else the code that operation returned.
uint16_t ExtendedError();

// Deletes a file; 5 while another process holds it open.
uint16_t DeleteFile(std::string_view name);

// Renames `from` to `to`, replacing an existing `to` (a host rename). Gives 5
// while another process holds `to` (or `from`) open.
uint16_t RenameFile(std::string_view from, std::string_view to);

// Gives `to` the permission bits and group of `from`, as far as the host
// allows (a group change that is refused is not an error).
uint16_t CopyModeAndGroup(std::string_view from, std::string_view to);

// True when the name (resolved as any other) is a symbolic link.
bool IsSymbolicLink(std::string_view name);

// What find-first (4Eh) reports of the first match.
struct FoundFile {
  std::string name;      // the name as the directory holds it (its own case)
  uint16_t date = 0;     // packed DOS date: (year-1980)<<9 | month<<5 | day
  uint16_t time = 0;     // packed DOS time: hour<<11 | minute<<5 | second/2
  uint32_t size = 0;     // bytes
  uint8_t attributes = 0;  // 10h for a directory, 01h read-only, else 0
};

// Finds the first file that matches `pattern` (a DOS name whose last
// component may hold "*" and "?"). Gives 2 (or 18 for a wildcard pattern)
// when nothing matches, 3 when the directory is missing.
uint16_t FindFirst(std::string_view pattern, FoundFile& found);

// The host path a DOS name resolves to, each existing component in the case
// it has on disk. Gives 3 when a directory on the way is missing or the
// drive is not mapped, 3 for a name the host cannot store.
uint16_t ResolveName(std::string_view name, std::string& hostPath);

// The current directory as DOS shows it ("C:\DOORS"): the host's current
// directory under the mapped drive with the longest matching directory
// (ties to the lowest letter); a directory under no mapped drive is shown as
// its host path.
std::string CurrentDirectory();

// The DOS version, major * 256 + minor: 3.30 unless VORTAN_TEST_DOS_VERSION
// ("2.11") says otherwise.
uint16_t DosVersion();

}  // namespace platform
