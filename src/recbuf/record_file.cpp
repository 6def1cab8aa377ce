// The record file's buffer: sized from the record length, the largest
// buffer and the heap free at construction; released at destruction.
#include "recbuf/record_file.h"

#include <string>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/environment.h"
#include "platform/heap.h"
#include "platform/program_exit.h"
#include "util/strings.h"

RecordMemorySource RecordMemory = ConventionalMemory;

void UseHeapMemory() { RecordMemory = HeapMemory; }

namespace {

void ShowLine(std::string_view text = {}) {
  std::string line(text);
  line += "\r\n";
  platform::ConsoleWrite(line);
}

}  // namespace

RecordFile::RecordFile(int32_t length)
    : memorySource(RecordMemory), maxBufferSize(kMaxRecordBuffer), recordLength(length) {
  if (recordLength < 1) {
    ShowLine("Record length set to < 1");
    ShowLine("Aborting");
    platform::EndProgram(0);
  }
  const uint32_t largest = platform::LargestFreeBlock();
  const uint32_t limit = largest < static_cast<uint32_t>(maxBufferSize)
                             ? largest
                             : static_cast<uint32_t>(maxBufferSize);
  recordsPerBuffer = static_cast<int32_t>(limit / static_cast<uint32_t>(recordLength));
  if (recordsPerBuffer > 0) {
    buffer = static_cast<uint8_t*>(
        platform::HeapAllocate(static_cast<uint32_t>(recordsPerBuffer * recordLength)));
    if (buffer == nullptr) recordsPerBuffer = 0;
  }
  // Not one record fits: in the free memory, or (for records longer than
  // the largest buffer) in a buffer at all.
  if (recordsPerBuffer == 0) status = kNoRecord;
  recordsInBuffer = 0;
  recordsTaken = 0;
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
  ShowLine();
  ShowLine("< K_IO Memory Allocation Diagnostics: " + std::string(title) + " >");
  ShowLine();
  ShowLine("Maximum size of buffersize is:      " + NumberText(maxBufferSize));
  ShowLine("Calculated Record length is:        " + NumberText(recordLength));
  ShowLine("No. of records requested to load:   " + NumberText(maxBufferSize / recordLength));
  ShowLine("Maximum records loaded into buffer: " + NumberText(recordsPerBuffer));
  ShowLine();
}

EventFile::EventFile() : RecordFile(9) {}
EventFile::~EventFile() = default;
