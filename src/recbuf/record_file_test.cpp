// The record file's buffer sizing against the heap.
#include "recbuf/record_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "platform/clock.h"
#include "platform/heap.h"
#include "platform/testing.h"

namespace {

namespace pt = platform::testing;

TEST(RecordBuffer, SizedFromTheLargestFreeBlock) {
  struct Row {
    uint32_t heap;
    int32_t length;
    int32_t recordsPerBuffer;
    int32_t status;
  };
  // The limit is the smaller of the heap and 65,534, divided by the length and rounded down: 1000
  // / 9 gives 111. With 65,535 bytes free and length 1 the buffer's own maximum decides, not the
  // heap. A length of 70,000 gives 0 however much is free, which is reported with the same -255 as
  // too little memory.
  const Row rows[] = {
      {640000, 9, 7281, 0},      // 65,529 bytes
      {65534, 9, 7281, 0},
      {65535, 1, 65534, 0},
      {1000, 9, 111, 0},         // 999 bytes
      {9, 9, 1, 0},
      {8, 9, 0, -255},
      {0, 9, 0, -255},
      {640000, 65534, 1, 0},
      {640000, 70000, 0, -255},  // longer than any buffer
  };
  for (const Row& row : rows) {
    pt::SetHeapBudget(row.heap);
    // Taken outside the inner block, whose end runs the destructor, so the same figure serves to
    // check both the allocation and the release.
    const uint32_t before = platform::LargestFreeBlock();
    {
      RecordFile file(row.length);
      EXPECT_EQ(file.recordsPerBuffer, row.recordsPerBuffer) << row.heap << " / " << row.length;
      EXPECT_EQ(file.status, row.status) << row.heap << " / " << row.length;
      // Only whole records are allocated, not the full limit: 999 of 1000 bytes for length 9.
      EXPECT_EQ(before - platform::LargestFreeBlock(),
                static_cast<uint32_t>(row.recordsPerBuffer * row.length));
      EXPECT_EQ(file.buffer != nullptr, row.recordsPerBuffer > 0);
      EXPECT_EQ(file.maxBufferSize, 65534);
      EXPECT_EQ(file.recordsInBuffer, 0);
      EXPECT_EQ(file.recordsTaken, 0);
      EXPECT_EQ(file.pendingWrite, 0);
    }
    EXPECT_EQ(platform::LargestFreeBlock(), before) << "the buffer went back";
  }
}

TEST(RecordBuffer, AnEventFileHasNineByteRecords) {
  EventFile events;
  EXPECT_EQ(events.recordLength, 9);
  EXPECT_EQ(events.recordsPerBuffer, 7281);
}

TEST(RecordBuffer, MemorySourceIsCopiedAtConstruction) {
  // The setting is global to the program, so the test sets its starting value itself rather than
  // rely on what ran before.
  RecordMemory = ConventionalMemory;
  RecordFile before(9);
  UseHeapMemory();
  RecordFile after(9);
  // The later switch does not reach a file that already exists.
  EXPECT_EQ(before.memorySource, ConventionalMemory);
  EXPECT_EQ(after.memorySource, HeapMemory);
}

TEST(RecordBuffer, ARecordLengthBelowOneEndsTheProgram) {
  // Both sides of the rule that also protects the constructor's division by the record length.
  for (const int32_t length : {0, -1}) {
    pt::TakeConsoleOutput();
    try {
      RecordFile file(length);
      ADD_FAILURE() << "constructed with length " << length;
    } catch (const pt::ProgramEnded& ended) {
      // The program ends with 0 although it aborts; the two lines of text are the only sign.
      EXPECT_EQ(ended.code, 0);
    }
    EXPECT_EQ(pt::TakeConsoleOutput(), "Record length set to < 1\r\nAborting\r\n");
  }
}

TEST(RecordBuffer, DebugShowsTheListingAndPauses) {
  const char* listing =
      "\r\n"
      "< K_IO Memory Allocation Diagnostics: Debug >\r\n"
      "\r\n"
      "Maximum size of buffersize is:      65534\r\n"
      "Calculated Record length is:        9\r\n"
      "No. of records requested to load:   7281\r\n"
      "Maximum records loaded into buffer: 111\r\n"
      "\r\n";
  // Makes the last two figures of the listing differ: 7281 comes from the maximum buffer size
  // alone, 111 from the memory really available.
  pt::SetHeapBudget(1000);
  // Any non-empty value turns the listing on, whatever it says; an empty variable counts the same
  // as an unset one.
  for (const std::optional<std::string>& debug : {std::optional<std::string>("1"),
                                                 std::optional<std::string>("anything"),
                                                 std::optional<std::string>(""),
                                                 std::optional<std::string>()}) {
    if (debug) {
      pt::SetEnv("DEBUG", *debug);
    } else {
      pt::UnsetEnv("DEBUG");
    }
    pt::TakeConsoleOutput();
    const uint64_t start = platform::MonotonicMs();
    // The constructor reads DEBUG each time, so a new object is needed for each setting.
    EventFile events;
    const bool shown = debug && !debug->empty();
    EXPECT_EQ(pt::TakeConsoleOutput(), shown ? listing : "") << (debug ? *debug : "unset");
    EXPECT_EQ(platform::MonotonicMs() - start, shown ? 500u : 0u);
  }
}

}  // namespace
