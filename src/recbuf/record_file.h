// The buffered record library: files of fixed-length records read in bulk
// into one heap buffer (at most 65,534 bytes) and handed out one record at
// a time.
//
// Calling order: construct, Open, then AtEnd and Read alternately, Close,
// destroy. Every operation leaves its outcome in `status` and returns
// normally; the client hands the object to ReportRecordFileError
// (library_report.h), which ends the program when the status is not 0.
//
// Status: 0 success; -255 after construction when not one record fits in
// the largest free heap block, and after a Read when no record is left;
// a busy code (IsFileBusy: 5, 162, 163) for a file that stayed busy
// through the retry time; any other positive value the DOS or run-time I/O
// code of the open, read or close.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Where record buffers come from. The host has one heap, so both sources
// draw on the platform's heap budget.
enum RecordMemorySource : uint8_t {
  ConventionalMemory = 0,  // the library's initial setting
  HeapMemory = 1,
};

// The library's settings, one set for the whole program.
extern RecordMemorySource RecordMemory;       // ConventionalMemory until UseHeapMemory
constexpr int32_t kMaxRecordBuffer = 65534;   // bytes in one buffer, at most
constexpr int16_t kRecordRetrySeconds = 5;    // a busy file is retried this long

// Record files constructed afterwards take their buffers from the heap.
void UseHeapMemory();

// The record status of an end of file or of no memory for one record.
constexpr int32_t kNoRecord = -255;

class RecordFile {
 public:
  // Sizes and allocates the buffer for `recordLength`-byte records from the
  // largest free heap block. A length below 1 writes "Record length set to
  // < 1" and "Aborting" and ends the program with 0. With DEBUG set
  // (non-empty) the memory listing is shown with the title "Debug",
  // followed by a 500 ms pause.
  explicit RecordFile(int32_t recordLength);
  // Releases the buffer and sets the status to 0; does not close the file.
  virtual ~RecordFile();

  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;

  // Opens `name` with the DOS open mode `mode` (create true: creates or
  // empties it), retrying a busy result every 500 ms for 5 seconds. A
  // record file constructed without memory goes to the error report.
  void Open(std::string_view name, bool create, uint8_t mode);
  // Copies the next record into `record` (recordLength bytes), reading the
  // next bulk buffer when this one is used up; -255 and `record` untouched
  // when no whole record is left.
  void Read(void* record);
  // True when the buffer is used up and no whole record is left in the
  // file. Does not read.
  bool AtEnd();
  // Closes the file; status := the close's result.
  void Close();

  // The diagnostic listing with `title`, on the local screen.
  void ShowMemoryListing(std::string_view title) const;

  int32_t status = 0;
  RecordMemorySource memorySource = ConventionalMemory;
  int32_t maxBufferSize = kMaxRecordBuffer;
  uint16_t recordsInBuffer = 0;   // whole records the last bulk read delivered
  int32_t recordsTaken = 0;       // of those, handed out so far
  uint8_t pendingWrite = 0;       // never set: the library writes no records here
  int32_t recordsPerBuffer = 0;   // capacity, fixed at construction
  uint8_t* buffer = nullptr;      // recordsPerBuffer * recordLength bytes, or none
  int32_t recordLength = 0;       // bytes per record

  // The file.
  std::string fileName;
  int16_t handle = -1;
  uint32_t filePosition = 0;      // bytes of whole records read so far

 private:
  void FillBuffer();
  bool NoWholeRecordLeft();
};

// The host board's event file: 9-byte records.
class EventFile : public RecordFile {
 public:
  EventFile();
  ~EventFile() override;
};
