// What the fault tests share on top of the end-to-end harness: reading the
// board's files back after a fault, another node's hold on a file, a file
// the door may not write, and a door started under a file size limit.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "account_file_bytes.h"
#include "door_session.h"
#include "support/file_holder.h"

namespace faults {

// DOS open mode bytes of the holds: access in bits 0-2, sharing in 4-6.
constexpr uint8_t kCompatReadWrite = 0x02;  // another node's account update, or log line
constexpr uint8_t kWriteDenyAll = 0x11;     // the board writing one of its files
constexpr uint8_t kReadDenyWrite = 0x20;    // another node's lookup; the board reading

// VORTAN.DAT as found on disk.
struct AccountFile {
  std::size_t size = 0;                      // bytes
  std::vector<e2e::AccountFileRecord> accounts;  // the whole records, in order
};
AccountFile ReadAccountFile(const e2e::TestBoard& board);

// Writes VORTAN.DAT with these records.
void StoreAccounts(const e2e::TestBoard& board,
                   const std::vector<e2e::AccountFileRecord>& accounts);

// A record for `name` holding `balance` minutes, stamped 3 July 2026.
e2e::AccountFileRecord Account(const std::string& name, int32_t balance);

// The balance of the first record for `name`; -1 when there is none.
int64_t BalanceOf(const AccountFile& file, const std::string& name);

// The lines of the node's door file as the board reads them.
std::vector<std::string> DoorFileLines(const e2e::TestBoard& board, int node = 1);

// The host path of `relative` (such as "DOOR/VORTAN.DAT") on the board.
std::string BoardPath(const e2e::TestBoard& board, std::string_view relative);

// What the door showed on its local screen (the node's console file).
std::string ConsoleText(const e2e::TestBoard& board, int node = 1);

// Another process holds the file at host path `path` open in `mode`
// through the platform's file layer, as another node would, until Release.
struct HeldFile {
  FileHolder holder;
  ~HeldFile() { Release(); }
  void Release() { ReleaseFile(holder); }
};
void Hold(HeldFile& held, const std::string& path, uint8_t mode);

// Makes the file at `path` one the door cannot write, replace or remove:
// as root (whom permissions do not stop) the file system's immutable flag,
// otherwise a file without write permission. False when neither can be had.
bool MakeReadOnly(const std::string& path);
// Undoes MakeReadOnly (the board must be removable afterwards).
void MakeWritable(const std::string& path);

// Gives the running door a file size limit of `bytes` (RLIMIT_FSIZE): a
// write that would take a file past it fails, as on a full disk.
void LimitFileSize(const e2e::DoorSession& door, uint64_t bytes);

// True when the door's log holds the line "        " + `text`.
bool LogHas(const e2e::TestBoard& board, const std::string& text);

// True once the door's process has ended (it is not reaped).
bool DoorEnded(const e2e::DoorSession& door);

// True once the process sleeps in a wait (poll, ppoll or a nanosleep), as
// the retrying open does between its tries; false after `ms` of real time
// without one.
bool SleepsInAWait(pid_t pid, int ms);

// Sleeps `ms` of real time (for a hold that lasts while the door retries).
void SleepMs(int ms);

// Waits (in real time, at most `ms`) until `path` exists.
bool WaitForFile(const std::string& path, int ms);

}  // namespace faults
