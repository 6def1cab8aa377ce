// The record file's buffer: sized from the record length, the largest
// buffer and the heap free at construction; released at destruction.
#include "recbuf/record_file.h"

#include <algorithm>
#include <string>

#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/heap.h"
#include "platform/program_exit.h"
#include "util/local_screen.h"
#include "util/strings.h"

RecordMemorySource RecordMemory = ConventionalMemory;

void UseHeapMemory() { RecordMemory = HeapMemory; }

RecordFile::RecordFile(int32_t length)
    : memorySource(RecordMemory), maxBufferSize(kMaxRecordBuffer), recordLength(length) {
  if (recordLength < 1) {
    ShowLocalLine("Record length set to < 1");
    ShowLocalLine("Aborting");
    platform::EndProgram(0);
  }
  const uint32_t limit =
      std::min(platform::LargestFreeBlock(), static_cast<uint32_t>(maxBufferSize));
  recordsPerBuffer = static_cast<int32_t>(limit / static_cast<uint32_t>(recordLength));
  if (recordsPerBuffer > 0) {
    buffer = static_cast<uint8_t*>(
        platform::HeapAllocate(static_cast<uint32_t>(recordsPerBuffer * recordLength)));
    if (buffer == nullptr) recordsPerBuffer = 0;
  }
  // Not one record fits: in the free memory, or (for records longer than
  // the largest buffer) in a buffer at all.
  if (recordsPerBuffer == 0) status = kNoRecord;
  if (!platform::GetEnv("DEBUG").empty()) {
    ShowMemoryListing("Debug");
    platform::DelayMs(500);
  }
}

RecordFile::~RecordFile() {
  platform::HeapFree(buffer, static_cast<uint32_t>(recordsPerBuffer * recordLength));
  buffer = nullptr;
  status = 0;
}

void RecordFile::ShowMemoryListing(std::string_view title) const {
  ShowLocalLine();
  ShowLocalLine("< K_IO Memory Allocation Diagnostics: " + std::string(title) + " >");
  ShowLocalLine();
  ShowLocalLine("Maximum size of buffersize is:      " + NumberText(maxBufferSize));
  ShowLocalLine("Calculated Record length is:        " + NumberText(recordLength));
  ShowLocalLine("No. of records requested to load:   " + NumberText(maxBufferSize / recordLength));
  ShowLocalLine("Maximum records loaded into buffer: " + NumberText(recordsPerBuffer));
  ShowLocalLine();
}

EventFile::EventFile() : RecordFile(9) {}
EventFile::~EventFile() = default;
