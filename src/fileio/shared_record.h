// Files of fixed-length records, numbered from 0, on a shared disk: the
// plain record file beneath the account file and the board's node and
// system files.
//
// The opens use the current OpenMode (share_mode.h) and return their
// result, so that they serve as the open step of OpenRetrying:
//
//   SharedRecordFile f;
//   AssignRecordFile(f, "VORTAN.DAT", 51);
//   uint16_t rc = OpenRetrying(ShareReadDenyWrite, RetryBounded,
//                              [&] { return OpenRecordFile(f); });
//
// Every operation after a successful open ends the program with the
// run-time error exit when it fails: platform::kDiskReadError (100) for a
// read that fails or gets less than a whole record,
// platform::kDiskWriteError (101) for a failed write, the DOS code for a
// failed seek or close. The location names the operation and the file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct SharedRecordFile {
  int16_t handle = -1;      // -1 when not open
  uint32_t recordSize = 0;  // bytes per record
  std::string name;
  // Another program may put a new file under the name by a rename
  // (vortan-admin does so with VORTAN.DAT), so each open asks after its
  // claim whether the name still holds the file it claimed. False for a
  // file every program writes in place only.
  bool replaceable = true;
};

// Makes `f` a closed record file for `name`, one that may be replaced.
void AssignRecordFile(SharedRecordFile& f, std::string_view name, uint32_t recordSize);

// Opens the existing file with OpenMode: 0, or the DOS code (file closed).
// A file that another process replaced whole under its name while the
// open claimed the old one (platform::HeldUnderItsName false once the
// claim is granted) is let go and the name opened again, so that what is
// read and written is the file every other open finds; a name replaced
// again at every try gives platform::kAccessDenied after a few, as a busy
// file does.
uint16_t OpenRecordFile(SharedRecordFile& f);
// Creates the file, or empties it if it exists: 0, or the DOS code.
uint16_t CreateRecordFile(SharedRecordFile& f);

// The number of whole records in the file.
uint32_t RecordCount(SharedRecordFile& f);
// Moves to record `index` (RecordCount moves to the end, for appending).
void SeekRecord(SharedRecordFile& f, uint32_t index);
// True when no byte is left after the position (a fragment shorter than a
// record is not the end: reading it ends the program with
// platform::kDiskReadError).
bool RecordFileAtEnd(SharedRecordFile& f);

// Reads the record at the position and moves past it.
void ReadRecord(SharedRecordFile& f, void* record);
// Reads `count` whole records at the position into `records` (room for
// count * recordSize bytes) and moves past them, in one read: for scans.
// Getting fewer ends the program with platform::kDiskReadError, as
// ReadRecord does.
void ReadRecords(SharedRecordFile& f, void* records, uint32_t count);
// Reads whole records at the position, up to `count` of them into
// `records` (room for count * recordSize bytes), in one read, and moves
// past those it got: gives how many, fewer than `count` only at the end of
// the file (a fragment shorter than a record after the last is not one,
// and the position stays before it). No look at the file's length: for a
// scan that reads to the end.
uint32_t ReadRecordsUpTo(SharedRecordFile& f, void* records, uint32_t count);
// Writes the record at the position and moves past it.
void WriteRecord(SharedRecordFile& f, const void* record);
// Writes `count` whole records from `records` at the position in one write
// and moves past them: a change of several records that lands whole or, on
// a failed write (undone by the platform), not at all. A count of 0 writes
// nothing.
void WriteRecords(SharedRecordFile& f, const void* records, uint32_t count);
// Cuts the file at the position (DOS's write of 0 bytes).
void CutRecordFile(SharedRecordFile& f);
// Makes what was written durable (platform::CommitFile); a commit that
// fails ends the program with its code (platform::kWriteFault when the
// host lost the data), as a failed write does.
void CommitRecordFile(SharedRecordFile& f);
// Closes the file and then makes what was written durable
// (platform::CloseFileCommitted): the file is free for other nodes while
// the commit waits for the disk. A failed close or commit ends the program
// as CloseRecordFile and CommitRecordFile do.
void CloseRecordFileCommitted(SharedRecordFile& f);
// Makes the file's entry in its directory durable, after a create
// (platform::CommitDirectoryEntry); a failure ends the program so.
void CommitRecordFileEntry(SharedRecordFile& f);

void CloseRecordFile(SharedRecordFile& f);
