// The record file's file side: a retried open, bulk reads into the buffer
// handed out record by record, the end test and the close.
#include <cstring>
#include <string>

#include "fileio/dos_handles.h"
#include "fileio/open_retrying.h"
#include "fileio/retry_clock.h"
#include "fileio/share_mode.h"
#include "platform/clock.h"
#include "platform/dos_codes.h"
#include "platform/program_exit.h"
#include "recbuf/library_report.h"
#include "recbuf/record_file.h"

void RecordFile::Open(std::string_view name, bool create, uint8_t mode) {
  if (recordsPerBuffer == 0) {
    ReportRecordFileError("INIT for this file reported bad return code", *this);
  }
  fileName.assign(name);
  const uint8_t savedMode = OpenMode;
  OpenMode = mode;
  const std::string asciiz = ToAsciiz(fileName);
  const uint64_t start = RetryStamp();
  handle = -1;
  uint16_t code = platform::kPathNotFound;
  if (NameFitsAsciiz(fileName)) {
    for (;;) {
      handle = create ? HandleCreate(asciiz.c_str()) : HandleOpen(asciiz.c_str(), OpenMode);
      code = handle == -1 ? LastDosError : 0;
      if (!IsFileBusy(code) || LastOpenRefusedForGood) break;
      platform::DelayMs(kRetryPauseMs);
      if (ElapsedAtLeast(start, kRecordRetrySeconds)) break;
    }
  }
  OpenMode = savedMode;
  status = code;
  filePosition = 0;
  recordsInBuffer = 0;
  recordsTaken = 0;
}

// True when fewer bytes than one record follow the whole records read so
// far: a trailing fragment is no record.
bool RecordFile::NoWholeRecordLeft() {
  uint32_t size = 0;
  uint32_t ignored = 0;
  if (HandleSeek(handle, 0, 2, size) != 0) return true;
  HandleSeek(handle, static_cast<int32_t>(filePosition), 0, ignored);
  return size < filePosition || size - filePosition < static_cast<uint32_t>(recordLength);
}

void RecordFile::FillBuffer() {
  const uint32_t bytes = static_cast<uint32_t>(recordsPerBuffer * recordLength);
  const uint64_t start = RetryStamp();
  uint32_t got = 0;
  uint16_t code = 0;
  for (;;) {
    code = HandleRead(handle, buffer, bytes, got);
    if (!IsFileBusy(code)) break;
    platform::DelayMs(kRetryPauseMs);
    if (ElapsedAtLeast(start, kRecordRetrySeconds)) {
      // The last try: a failure now ends the program; records it gets are
      // handed out by the following reads, the busy code stays for this one.
      if (HandleRead(handle, buffer, bytes, got) != 0) {
        platform::RuntimeErrorExit(platform::kDiskReadError, "RecordFile.Read " + fileName);
      }
      break;
    }
  }
  recordsInBuffer = static_cast<uint16_t>(got / static_cast<uint32_t>(recordLength));
  filePosition += static_cast<uint32_t>(recordsInBuffer) * static_cast<uint32_t>(recordLength);
  if (got % static_cast<uint32_t>(recordLength) != 0) {
    uint32_t ignored = 0;
    HandleSeek(handle, static_cast<int32_t>(filePosition), 0, ignored);
  }
  status = code;
  recordsTaken = 0;
}

void RecordFile::Read(void* record) {
  if (recordsTaken >= recordsInBuffer) {
    if (NoWholeRecordLeft()) {
      status = kNoRecord;
      return;
    }
    FillBuffer();
    if (status != 0) return;
    if (recordsInBuffer == 0) {  // the file shrank meanwhile
      status = kNoRecord;
      return;
    }
  }
  ++recordsTaken;
  std::memcpy(record, buffer + static_cast<std::size_t>(recordsTaken - 1) * recordLength,
              static_cast<std::size_t>(recordLength));
  status = 0;
}

bool RecordFile::AtEnd() { return recordsTaken >= recordsInBuffer && NoWholeRecordLeft(); }

void RecordFile::Close() {
  status = HandleClose(handle);
  handle = -1;
}
