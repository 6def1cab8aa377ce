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
// Every operation returns a DOS result code (platform/dos_codes.h): 0 for
// success, otherwise a DOS error such as kFileNotFound, kPathNotFound,
// kTooManyOpenFiles, kAccessDenied, kHandleInvalid, kNetworkRequestUnsupported,
// kFileExists, or kCriticalSharingViolation (a sharing violation through the
// critical-error path). Host errors become DOS codes in one table
// (files/dos_error_from_errno.cpp).
//
// Sharing modes hold between processes and between handles of one process:
// the open mode byte is the DOS one, access in bits 0-2 (0 read, 1 write,
// 2 read-write), sharing in bits 4-6 (0 compatibility, 1 deny-all,
// 2 deny-write, 3 deny-read, 4 deny-none). A compatibility open counts as
// deny-write when it reads and deny-all when it writes. A refused open
// returns kCriticalSharingViolation when the new open is a compatibility
// open or a create, kAccessDenied otherwise; ExtendedError() then gives
// kSharingViolation either way, where a plain access denial gives
// kAccessDenied. A process that dies releases every hold. Where the file
// system cannot hold the locks the open gives kNetworkRequestUnsupported.
// The holds are advisory, as region locks are: programs that do not use
// this layer read and write freely.
//
// Handles 0 to 4 are DOS's standard handles: 0 reads the console, 1 and 2
// write it, 3 and 4 are the null device; closing one leaves it usable. The
// handles of opened files are 5 to 254 (as FILES=255); a full table gives
// kTooManyOpenFiles.
// Every call runs ServicePoint (wait.h) first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_codes.h"

namespace platform {

constexpr int16_t kNoHandle = -1;

// DOS open mode bytes the program uses.
constexpr uint8_t kOpenRead = 0;
constexpr uint8_t kOpenWrite = 1;
constexpr uint8_t kOpenReadWrite = 2;

// Opens an existing file. On success `handle` is >= 5; on failure it is
// kNoHandle and the result is the DOS code: kAccessCodeInvalid for a mode
// byte outside the table above, kAccessDenied for a file the host will not
// open with the access asked (a read-only file opened for writing), and at
// once for a file that is not a regular one or a link refused
// (LastOpenRefusal). Opening never waits on a FIFO or a device.
uint16_t OpenFile(std::string_view name, uint8_t mode, int16_t& handle);

// DOS create (3Ch): creates the file, or empties an existing one, opened
// read-write in compatibility mode. A create that the sharing rules refuse
// leaves the existing file byte for byte as it was.
uint16_t CreateFile(std::string_view name, int16_t& handle);

// DOS create-new (5Bh): as CreateFile, but gives kFileExists when the file
// exists.
uint16_t CreateNewFile(std::string_view name, int16_t& handle);

// Who a new file in the directory of `name` must belong to for every user
// of that directory to use it as its other files are used: the
// directory's owner and group, with the group's read and write bits where
// the directory is group-writable.
struct SharedFileOwner {
  bool exists = false;    // the name is taken already (the file, or anything else)
  std::string directory;  // the directory's host path
  std::string owner;      // its owner's login name ("uid N" where it has none)
  std::string group;      // its group's name ("gid N" where it has none)
  bool ownerGiven = false;  // a new file of this process's can have that owner:
                            // the process runs as root or as that user
  bool groupGiven = false;  // ... and that group: as root, in that group, or in a
                            // directory that passes its group on (set-group-ID)
};
// 0 with `owner` filled in, or the DOS code: kPathNotFound for a
// directory that is not there (or a name that cannot be one),
// kAccessDenied for one that cannot be looked at.
uint16_t OwnerOfSharedFile(std::string_view name, SharedFileOwner& owner);

// CreateNewFile for a file that the users of its directory share: before
// the call returns, the new file gets, on its descriptor, the owner,
// group and mode that OwnerOfSharedFile gives (the mode the umask leaves,
// with the group's read and write bits where the directory is
// group-writable). Where they cannot be given (ownerGiven or groupGiven
// false), kAccessDenied before anything is made; where giving them fails,
// the new file is closed and removed again (if the name still holds it)
// and the result is kAccessDenied. Otherwise as CreateNewFile.
uint16_t CreateNewSharedFile(std::string_view name, int16_t& handle);

// The login name of the owner of the file `handle` holds ("uid N" where
// the user database has none); "" for a handle that is not open on a file.
std::string FileOwnerName(int16_t handle);

// Closes the handle; kHandleInvalid for a handle that is not open.
uint16_t CloseFile(int16_t handle);

// Reads up to `count` bytes at the handle's position; `got` is the number
// read (0 at the end of the file). On a host error `got` is 0 and the result
// is the DOS code. A handle opened without read access gives kAccessDenied.
// CON gives a line from the keyboard ended by CR LF, as much of it as
// `count` asks, the rest at the next reads; NUL gives 0 bytes.
uint16_t ReadFile(int16_t handle, void* buffer, uint32_t count, uint32_t& got);

// Writes `count` bytes at the handle's position. A count of 0 cuts the file
// at the position, as DOS did. A write that the host takes only in part (a
// full disk, a size limit) is undone, the file cut back to its length before
// the write, the bytes it went over put back and the position restored, and
// gives kWriteFault with `written` 0; so does any other failed host write.
// A handle opened without write access gives kAccessDenied.
uint16_t WriteFile(int16_t handle, const void* buffer, uint32_t count, uint32_t& written);

// Moves the position: method 0 from the start, 1 from the current position,
// 2 from the end. `position` is the new position (0 on failure). A method
// above 2 gives kFunctionInvalid; a position before the start or past
// 4 GiB - 1 gives kSeekError and leaves the position. Devices stay at 0.
uint16_t SeekFile(int16_t handle, int32_t offset, uint8_t method, uint32_t& position);

// DOS lock/unlock region (5Ch), unlock = true to release. Gives
// kLockViolation for a region that meets another handle's lock (of this
// process or another) or one of this handle's own, and for an unlock of
// anything but a region exactly as it was locked. A length of 0, or a
// device, does nothing.
uint16_t LockFileRegion(int16_t handle, bool unlock, uint32_t offset, uint32_t length);

// The turns of writers that wait, so that neither readers that share the
// file one after another nor writers that came later keep out a writer
// that waits. A writing open that the sharing rules refuse, made by a
// writer that waits, gives it a turn after every turn held, kept across
// its tries until an open of the file is granted to it or its wait ends.
// A later try of that writer gives way to the turns before its own; a
// writer that keeps no turn gives way to every turn while it has just
// begun, and so does a reader that has just begun; one that has waited
// long meets only the holds. Giving way is refused as by a hold
// (kAccessDenied, or kCriticalSharingViolation for a compatibility open,
// with ExtendedError kSharingViolation). Whoever holds the file keeps it,
// and the sharing rules between holders stay as above. The retrying open
// of the layer above says, try by try, how long its opener has waited.
enum class TurnWait : uint8_t {
  kNone,       // no turns: opens meet only the holds, as DOS has it (the default)
  kJustBegun,  // the opener has just begun to wait: it gives way to the turns
               // before its own, every turn where it keeps none; a refused
               // writer takes a turn
  kLong,       // the opener has waited long: a writer gives way to the turns
               // before its own and takes one when refused; a reader meets
               // only the holds
};
// Sets how long the opener of the opens that follow has waited (no host
// call); kNone drops a turn kept. Turns cost no lock call of an open that
// meets no hold: the one look an open makes at the holds takes them in.
void SetTurnWait(TurnWait wait);

// What the writer that keeps a turn finds there, looked at on the
// descriptor that holds it, without an open: one lock call when nothing
// else is held, a few otherwise.
struct TurnLook {
  bool kept = false;   // it keeps a turn; the rest tells nothing otherwise
  int64_t first = -1;  // the first turn before its own that it gives way
                       // to; -1 when there is none
  bool opens = false;  // no hold and no claim under way would refuse the
                       // open it waits to make (turns aside)
};
TurnLook LookAtTurn();

// The kept turn gives way no longer to the turns up to `turn`: a writer
// that does not take the file when it may (stopped, or too slow to try)
// holds back the ones after it no longer.
void PassOverTurns(int64_t turn);

// Why the last open, create or create-new gave kAccessDenied for good,
// where no wait for another node can help: kNotRegularFile for a FIFO, a
// device (NUL and CON aside), a socket or a directory; kForeignLink for a
// symbolic link in a directory other users can write (group- or
// other-writable, or owned by another user) whose owner is neither this
// process's user nor the directory's (for a process run as root: is not
// root). kNone after any other result.
enum class OpenRefusal : uint8_t { kNone, kNotRegularFile, kForeignLink };
OpenRefusal LastOpenRefusal();

// The extended error (59h) of the last failed file operation:
// kSharingViolation for a sharing conflict, else the code that operation
// returned.
uint16_t ExtendedError();

// Deletes a file; kAccessDenied while another process holds it open (this
// process's own handles do not count), and for a device or a directory.
uint16_t DeleteFile(std::string_view name);

// Renames `from` to `to`, replacing an existing `to` (a host rename). Gives
// kAccessDenied while another process holds `to` (or `from`) open; this
// process's own handles do not count, so a program may hold a claim on a
// file while it renames a new one onto it. A `to` that names `from` in
// another case gives the file that case. kAccessDenied for a device,
// kNotSameDevice across file systems.
uint16_t RenameFile(std::string_view from, std::string_view to);

// Makes what was written through the handle durable (the host's
// fdatasync: the data, and the size and whatever else reading them back
// needs, on stable storage before it returns). 0 when it is there;
// kWriteFault when the host reports written data lost or not storable
// (EIO, ENOSPC, EDQUOT, or the test switch CommitsFail), another DOS code
// for another host error; kHandleInvalid for a handle not open. What the
// host reports lost is not written again: the file's contents are then
// unknown, as after a write that failed part way. A device or a standard
// handle has nothing to commit: 0.
uint16_t CommitFile(int16_t handle);

// Closes the handle, its sharing holds with it, and then makes what was
// written through it durable (as CommitFile, through a descriptor of the
// same file opened before the close): other processes may open the file
// while the commit waits for the disk. 0 when both are done; the close's
// code (the handle gone, nothing committed) or the commit's (kWriteFault),
// as CloseFile and CommitFile give them.
uint16_t CloseFileCommitted(int16_t handle);

// Makes the entry of the handle's file in the directory that holds it
// durable (the host's fsync of that directory, opened for reading), after a
// create: a file made and written can otherwise vanish at a power cut. 0,
// kWriteFault as CommitFile gives it, or the DOS code of a directory that
// cannot be opened for reading; kHandleInvalid for a handle not open. A
// device or a standard handle gives 0.
uint16_t CommitDirectoryEntry(int16_t handle);

// A held file replaced whole in two steps, so that a program can do other
// work between them and a later run can tell how far it came:
// PrepareHeldReplacement makes the new file, durable, in a working
// directory of this process's user beside the held file;
// CompleteHeldReplacement renames it onto the held file's name and makes
// the rename durable. Until the rename the held file is untouched, and
// while the new file is in the working directory the rename was not made
// (FindWorkFile).
struct HeldReplacement {
  bool ready = false;     // a new file waits in the working directory
  std::string directory;  // the working directory's host path
  std::string name;       // the new file's name in it
};

// Writes `content` as the new file `name` in the working directory beside
// the file that `held` holds (a handle of this process with write access,
// on a regular file; a symbolic link it was opened through is followed to
// the file's own directory). The working directory is the held file's name
// with its extension replaced by `extension`, made with mode 0700 when
// missing, or one this process's user made so before (an earlier move of
// this run, or of a run that ended without clearing it); a regular file of
// this user's under that name is cleared first (what earlier versions left
// there). The new file can be opened by nobody but this user, gets the held
// file's owner, group and permission bits on its descriptor, is committed
// (CommitFile), and its entry in the working directory is committed too. A
// file of this user's already under `name` is one nothing refers to (the
// caller makes names it never uses twice) and is replaced. No name another
// user could change is followed on the way.
// `replacement.ready` false, with 0 as the result and nothing left behind,
// when the held file's directory cannot take the working directory or
// cannot be opened for reading, the working name holds something else
// (left alone), the working directory's host path is longer than
// `longestDirectory`, or the owner or group cannot be given and differs:
// the caller may rewrite the held file through its handle instead. A write,
// commit or close of the new file that fails gives its code (kWriteFault
// for a full disk, a file size limit, a failed commit), nothing left
// behind. One replacement is prepared at a time: a second prepare abandons
// the first. The new file's create, write and close set off the test
// triggers (testing_files.h) under `name`.
uint16_t PrepareHeldReplacement(int16_t held, std::string_view extension, std::string_view name,
                                std::string_view content, std::size_t longestDirectory,
                                HeldReplacement& replacement);

// Renames the prepared file onto the name of the file `held` holds, in the
// case its directory spells it, and commits that directory. 0 when the new
// file has the name and the rename is durable. kAccessDenied when nothing
// is prepared for this handle, or the held file no longer has that name
// there: nothing renamed, the prepared file left in the working directory.
// A rename the host refuses gives its DOS code, the prepared file left. A
// commit of the directory that fails gives kWriteFault with the rename
// made: only the working directory tells which it was. `replacement.ready`
// goes false once the rename is made. Sets off AfterRename under the new
// file's name.
uint16_t CompleteHeldReplacement(int16_t held, HeldReplacement& replacement);

// Removes a prepared file that is still in the working directory; nothing
// for a replacement that is not ready. Sets off AfterDelete under its name.
void AbandonHeldReplacement(HeldReplacement& replacement);

// Forgets a prepared file and leaves it in the working directory, where it
// tells a later run that the rename was never made.
void LeaveHeldReplacement(HeldReplacement& replacement);

// Removes the working directories this process used, where they are empty
// and still the ones it used: at the end of a run, once nothing is left in
// them that a later run must find.
void ClearWorkDirectories();

// What the working directory `directory` (a host path, as
// PrepareHeldReplacement gave it) holds under `name`: kThere for a regular
// file, kGone when it holds nothing so, kUnknown when the directory is not
// there, is not a directory of this process's user with mode 0700 (for
// root: of any user), or cannot be read. No link is followed on the way in.
enum class WorkFileState : uint8_t { kThere, kGone, kUnknown };
WorkFileState FindWorkFile(std::string_view directory, std::string_view name);

// Removes the regular file `name` from the working directory `directory`,
// only when that is one FindWorkFile trusts.
void RemoveWorkFile(std::string_view directory, std::string_view name);

// Removes the working directory `directory` when it is empty and one
// FindWorkFile trusts (what a run that died left, once a later one has
// settled what was in it).
void RemoveEmptyWorkDirectory(std::string_view directory);

// Replaces the file that `held` holds (a handle of this process with write
// access, on a regular file) by a new file holding `content`, made beside
// it in the directory that holds it (a symbolic link it was opened through
// is followed to that directory) and renamed onto its name there, in the
// case that directory spells it. The new file is made so that nobody but
// this process's user can open it, under the held file's name with its
// extension replaced by `extension`, and gets the held file's owner, group
// and permission bits on its descriptor before it takes the name; no name
// another user could change is followed on the way. What an earlier run
// left under the working name is cleared when it is this user's; anything
// else there is left alone. PrepareHeldReplacement and
// CompleteHeldReplacement in one, under the working name, the working
// directory removed afterwards.
// `replaced` tells whether the new file took the name. Not replaced, with
// nothing left behind and 0 as the result, when the directory cannot take
// the new file, the working name holds something else, or the owner or
// group cannot be given and differs: the caller may rewrite the held file
// through its handle instead. A write of the content or a close of the new
// file that fails gives its code (kWriteFault for a full disk or a file
// size limit), nothing left behind and the held file as it was; a rename
// the host refuses is not replaced, 0. A commit of the directory after the
// rename that fails gives kWriteFault with `replaced` true: the new file
// has the name, durable or not. The held handle stays open on the old file. The
// new file's create, write, close, delete and rename set off the test
// triggers (testing_files.h) under the working name.
uint16_t ReplaceHeldFile(int16_t held, std::string_view extension, std::string_view content,
                         bool& replaced);

// Whether the file that `handle` holds still has the name it was opened
// by, in the directory that held it then: false once another process has
// renamed a new file onto that name (ReplaceHeldFile) or removed the
// file, so that what is written through the handle reaches a file no one
// opens any more. An open that claims a file another process may replace
// asks this after its claim is granted, and opens the name again when it
// is false. The name is opened again for the look (no link followed;
// nothing placed, nothing read), so that a network file system asks its
// server rather than its cache of names: a few system calls, and on such
// a mount two round trips. True for a device or a standard handle; false
// for a handle not open.
bool HeldUnderItsName(int16_t handle);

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
// component may hold "*" and "?", any run and any one character, without
// regard to case; a pattern ending in ".*" also takes a name without an
// extension). Directories are found too; of several matches the first in
// byte order. Gives kFileNotFound (kNoMoreFiles for a wildcard pattern)
// when nothing matches, kPathNotFound when the directory is missing.
uint16_t FindFirst(std::string_view pattern, FoundFile& found);

// FindFirst for each of `patterns`, in order, with `found[i]` and
// `codes[i]` what FindFirst gives for patterns[i]; a directory listed to
// find a name in any case is listed once for all of them, and the names
// of a directory listed whole are settled by that listing.
void FindFirstOfEach(std::span<const std::string> patterns, std::vector<FoundFile>& found,
                     std::vector<uint16_t>& codes);

// What a directory's listing shows under a name.
enum class ListedKind : uint8_t { kMissing, kFile, kDirectory, kOther };

// For each of `names` (names without wildcards, all in one directory,
// which the first gives as spelled), what one listing of that directory
// shows under it in any case, `kinds[i]` for names[i]: kFile for a regular
// file, kDirectory, kOther for anything else and for an entry the listing
// cannot tell (a symbolic link, which only a look at it follows),
// kMissing for none; `onDisk[i]` the name as the directory holds it ("" for
// none). Nothing but the listing is read, no date, time or size: for a
// caller that asks only which names are there. 0; the DOS code of a
// directory that cannot be listed as spelled (kPathNotFound when it is not
// there so, or when the names are not all in it), `kinds` then empty.
uint16_t ListNamesIn(std::span<const std::string> names, std::vector<ListedKind>& kinds,
                     std::vector<std::string>& onDisk);

// The host path a DOS name resolves to, each existing component in the case
// it has on disk. Gives kPathNotFound when a directory on the way is
// missing or the drive is not mapped, and for a name the host cannot store
// (a NUL byte, a component longer than 255 bytes); kAccessDenied for a
// directory that cannot be searched. A missing last component is given as
// spelled; NUL and CON as their name in that directory.
uint16_t ResolveName(std::string_view name, std::string& hostPath);

// The host path a DOS name stands for, to tell a person where it leads:
// ResolveName's path where it resolves; where a directory on the way is
// missing, the name as spelled below its drive's directory. "" for an
// unmapped drive or a name the host cannot store.
std::string HostPathOf(std::string_view name);

// What the host says of a file or directory's permissions, for a check
// that reasons about other users (other nodes' doors) without acting as
// them.
struct HostAccess {
  bool exists = false;     // the name is there (a link is followed)
  bool directory = false;  // it is a directory
  bool socket = false;     // it is a socket
  uint32_t mode = 0;       // its permission bits, set-group-ID and sticky included
  uint32_t owner = 0;      // its owner's user id
  uint32_t group = 0;      // its group id
  // This process may read and write the file, or make files in the
  // directory (write and search), as the host decides for its effective
  // user and groups; false on a read-only mount.
  bool usable = false;
};

// Fills `access` for the DOS name `name`: 0 with `exists` false when the
// last component is missing; ResolveName's code when a directory on the
// way is missing or cannot be searched.
uint16_t QueryHostAccess(std::string_view name, HostAccess& access);

// Holds the directory `name` (a DOS name) for the rest of the run, as the
// current directory is held: names in it and below it are opened, looked
// at and listed from the held directory, without a look at the
// directories on the way to it (on a network file system a round trip or
// more each). Renamed meanwhile, it stays the directory its names reach,
// as a current directory does; removed, its names find no file and
// nothing can be made in it. The current directory is held so by itself,
// from the first name relative to it. 0, or kPathNotFound for a name that
// is no directory, or the DOS code of a directory that cannot be opened.
uint16_t HoldDirectory(std::string_view name);

// The current directory as DOS shows it ("C:\DOORS"): the host's current
// directory under the mapped drive with the longest matching directory
// (ties to the lowest letter); a directory under no mapped drive is shown as
// its host path ("" when the host cannot tell it).
std::string CurrentDirectory();

// The DOS version, major * 256 + minor: 3.30 unless VORTAN_TEST_DOS_VERSION
// ("2.11") says otherwise.
uint16_t DosVersion();

}  // namespace platform
