// Plain record files: fixed-length records at their numbered places.
#include "fileio/share_mode.h"
#include "fileio/shared_record.h"

#include <cstdint>

#include "fileio/dos_handles.h"
#include "platform/dos_codes.h"
#include "platform/files.h"
#include "platform/program_exit.h"

namespace {

// Joins the step and the file name into the location given to the exit, such as "ReadRecord
// VORTAN.DAT". Since it does not return, callers use their results without a further check.
[[noreturn]] void RecordStepFailed(uint16_t code, std::string_view step,
                                   const SharedRecordFile& f) {
  std::string location(step);
  location += ' ';
  location += f.name;
  platform::RuntimeErrorExit(code, location);
}

// The method counts the offset from the start (0), the position (1) or the end (2). An offset of 0
// with method 1 therefore asks for the position, and with method 2 for the length, though that one
// also moves to the end.
uint32_t Seek(SharedRecordFile& f, int32_t offset, uint8_t method, std::string_view step) {
  uint32_t position = 0;
  const uint16_t rc = HandleSeek(f.handle, offset, method, position);
  if (rc != 0) RecordStepFailed(rc, step, f);
  return position;
}

// How often an open claims a file that another process has just replaced
// under its name before it gives up as on a busy file.
constexpr int kMostReopens = 8;

// Has to run straight after the handle call, while LastDosError still belongs to it. On failure f
// keeps the -1 and so counts as closed.
uint16_t OpenResult(SharedRecordFile& f, int16_t handle) {
  f.handle = handle;
  return handle == -1 ? LastDosError : uint16_t{0};
}

}  // namespace

void AssignRecordFile(SharedRecordFile& f, std::string_view name, uint32_t recordSize) {
  f.handle = -1;
  f.recordSize = recordSize;
  f.name.assign(name);
  f.replaceable = true;
}

uint16_t OpenRecordFile(SharedRecordFile& f) {
  f.handle = -1;
  if (!NameFitsAsciiz(f.name)) return platform::kPathNotFound;
  const std::string name = ToAsciiz(f.name);
  for (int tries = 0; tries < kMostReopens; ++tries) {
    const uint16_t rc = OpenResult(f, HandleOpen(name.c_str(), OpenMode));
    if (rc != 0 || !f.replaceable || platform::HeldUnderItsName(f.handle)) return rc;
    // Another process renamed a new file onto the name while this open
    // claimed the old one: the new one is the file.
    HandleClose(f.handle);
    f.handle = -1;
  }
  // IsFileBusy counts this code as busy, so under OpenRetrying eight lost claims lead to a pause
  // and a new round, as long as the retry period lasts.
  return platform::kAccessDenied;
}

uint16_t CreateRecordFile(SharedRecordFile& f) {
  f.handle = -1;
  if (!NameFitsAsciiz(f.name)) return platform::kPathNotFound;
  return OpenResult(f, HandleCreate(ToAsciiz(f.name).c_str()));
}

// Finds the length by seeking to the end, then puts the position back, so a scan can ask midway.
// The division drops a trailing fragment: 14 bytes in records of 4 give 3.
uint32_t RecordCount(SharedRecordFile& f) {
  const uint32_t here = Seek(f, 0, 1, "RecordCount");
  const uint32_t size = Seek(f, 0, 2, "RecordCount");
  Seek(f, static_cast<int32_t>(here), 0, "RecordCount");
  return f.recordSize == 0 ? 0 : size / f.recordSize;
}

void SeekRecord(SharedRecordFile& f, uint32_t index) {
  // Multiplied in 64 bits because the seek takes a signed 32-bit offset. With records of 4 bytes,
  // index 536870911 (offset 2147483644) still passes and the next one ends the program.
  const uint64_t offset = uint64_t{index} * f.recordSize;
  if (offset > INT32_MAX) RecordStepFailed(platform::kDiskReadError, "SeekRecord", f);
  Seek(f, static_cast<int32_t>(offset), 0, "SeekRecord");
}

bool RecordFileAtEnd(SharedRecordFile& f) {
  const uint32_t here = Seek(f, 0, 1, "RecordFileAtEnd");
  const uint32_t size = Seek(f, 0, 2, "RecordFileAtEnd");
  Seek(f, static_cast<int32_t>(here), 0, "RecordFileAtEnd");
  return here >= size;
}

void ReadRecord(SharedRecordFile& f, void* record) {
  uint32_t got = 0;
  const uint16_t rc = HandleRead(f.handle, record, f.recordSize, got);
  // A read cut short by the end of the file is no DOS error, so the byte count is compared as
  // well.
  if (rc != 0 || got != f.recordSize) RecordStepFailed(platform::kDiskReadError, "ReadRecord", f);
}

void ReadRecords(SharedRecordFile& f, void* records, uint32_t count) {
  const uint64_t bytes = uint64_t{count} * f.recordSize;
  if (bytes > UINT32_MAX) RecordStepFailed(platform::kDiskReadError, "ReadRecord", f);
  uint32_t got = 0;
  const uint16_t rc = HandleRead(f.handle, records, static_cast<uint32_t>(bytes), got);
  if (rc != 0 || got != bytes) RecordStepFailed(platform::kDiskReadError, "ReadRecord", f);
}

uint32_t ReadRecordsUpTo(SharedRecordFile& f, void* records, uint32_t count) {
  const uint64_t bytes = uint64_t{count} * f.recordSize;
  if (f.recordSize == 0) return 0;
  if (bytes > UINT32_MAX) RecordStepFailed(platform::kDiskReadError, "ReadRecord", f);
  uint32_t got = 0;
  const uint16_t rc = HandleRead(f.handle, records, static_cast<uint32_t>(bytes), got);
  if (rc != 0) RecordStepFailed(platform::kDiskReadError, "ReadRecord", f);
  // Steps back over a partial record: 14 bytes got with records of 4 leave a fragment of 2, so the
  // position returns to byte 12 and the result is 3.
  if (const uint32_t fragment = got % f.recordSize; fragment != 0) {
    Seek(f, -static_cast<int32_t>(fragment), 1, "ReadRecord");
  }
  return got / f.recordSize;
}

void WriteRecord(SharedRecordFile& f, const void* record) {
  if (f.recordSize == 0) return;  // a write of 0 bytes would cut the file
  if (HandleWrite(f.handle, record, f.recordSize) != 0) {
    RecordStepFailed(platform::kDiskWriteError, "WriteRecord", f);
  }
}

void WriteRecords(SharedRecordFile& f, const void* records, uint32_t count) {
  const uint64_t bytes = uint64_t{count} * f.recordSize;
  if (bytes == 0) return;  // a write of 0 bytes would cut the file
  // Checked before the cast below: 4294967296 bytes would narrow to 0, and that write would cut
  // the file.
  if (bytes > UINT32_MAX) RecordStepFailed(platform::kDiskWriteError, "WriteRecord", f);
  if (HandleWrite(f.handle, records, static_cast<uint32_t>(bytes)) != 0) {
    RecordStepFailed(platform::kDiskWriteError, "WriteRecord", f);
  }
}

// The position decides what stays, so a SeekRecord comes first: record 3 with records of 4 bytes
// keeps the first 12 bytes.
void CutRecordFile(SharedRecordFile& f) {
  if (HandleWrite(f.handle, "", 0) != 0) RecordStepFailed(platform::kDiskWriteError, "CutRecordFile", f);
}

void CommitRecordFile(SharedRecordFile& f) {
  const uint16_t rc = platform::CommitFile(f.handle);
  if (rc != 0) RecordStepFailed(rc, "CommitFile", f);
}

void CloseRecordFileCommitted(SharedRecordFile& f) {
  const uint16_t rc = platform::CloseFileCommitted(f.handle);
  // Cleared before the code is looked at, so f does not keep a handle already given up, even where
  // the exit throws, as it does under test.
  f.handle = -1;
  if (rc != 0) RecordStepFailed(rc, "CloseFile", f);
}

void CommitRecordFileEntry(SharedRecordFile& f) {
  const uint16_t rc = platform::CommitDirectoryEntry(f.handle);
  if (rc != 0) RecordStepFailed(rc, "CommitDirectory", f);
}

void CloseRecordFile(SharedRecordFile& f) {
  const uint16_t rc = HandleClose(f.handle);
  f.handle = -1;
  if (rc != 0) RecordStepFailed(rc, "CloseRecordFile", f);
}
