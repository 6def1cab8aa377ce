// The record file's open, bulk reads, end test and close on real files.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "fileio/dos_handles.h"
#include "fileio/share_mode.h"
#include "platform/clock.h"
#include "platform/dos_codes.h"
#include "platform/testing.h"
#include "recbuf/record_file.h"
#include "support/host_files.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
namespace pt = platform::testing;

// Checks record files against real files in a temporary directory, with the test platform's clock
// and heap budget making retries and buffer sizes exact. Most tests put numbered 9-byte records in
// place, open them through an EventFile and compare what ReadAll or single reads give. A heap
// budget has to be set before the EventFile is constructed, since the buffer's capacity is fixed
// there. Where the program would end, the test platform throws ProgramEnded, which the test
// catches.
class RecordFileIo : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    name_ = Path("SFEVENTS.DAT");
  }

  // `count` 9-byte records "rec00001.", ... and then `tail`.
  void PutRecords(int count, const std::string& tail = "") {
    Write("SFEVENTS.DAT", Records(1, count) + tail);
  }
  // Reads every record; gives them joined, and checks what end says.
  std::string ReadAll(EventFile& events) {
    std::string all;
    char record[9];
    while (!events.AtEnd()) {
      events.Read(record);
      EXPECT_EQ(events.status, 0);
      // EXPECT_EQ does not stop the test, and after a failed read AtEnd could stay false for good.
      if (events.status != 0) break;
      all.append(record, 9);
    }
    // The marker is exactly nine characters, one record without a terminator, so a read that
    // copied even part of a record would show.
    std::memcpy(record, "untouched", 9);
    events.Read(record);
    EXPECT_EQ(events.status, -255);
    EXPECT_EQ(std::string(record, 9), "untouched");
    // Reading past the end leaves the counters alone, so the end is found afresh and reported
    // again.
    events.Read(record);
    EXPECT_EQ(events.status, -255) << "again";
    return all;
  }
  static std::string Records(int from, int to) {
    std::string all;
    for (int i = from; i <= to; ++i) {
      char record[16];
      std::snprintf(record, sizeof record, "rec%05d.", i);
      all += record;
    }
    return all;
  }
  std::string name_;
};

TEST_F(RecordFileIo, AnEmptyFileIsAtItsEndBeforeTheFirstRead) {
  PutRecords(0);
  EventFile events;
  events.Open(name_, false, 64);
  ASSERT_EQ(events.status, 0);
  EXPECT_TRUE(events.AtEnd());
  EXPECT_EQ(ReadAll(events), "");
  events.Close();
  EXPECT_EQ(events.status, 0);
}

TEST_F(RecordFileIo, BufferEdges) {
  struct Row {
    const char* what;
    int records;
    std::string tail;
    uint16_t lastFill;  // records the last bulk read delivered
  };
  // With 4 records and 8 more bytes, the first fill takes 36 of 44 bytes; the 8 left are less than
  // a record, so no second fill runs and the count stays 4. With 5 records and "x", the second
  // fill gets 10 bytes, which is 1 whole record.
  const Row rows[] = {
      {"exactly one buffer", 4, "", 4},
      {"one buffer and one", 5, "", 1},
      {"three buffers", 12, "", 4},
      {"a fragment after a part buffer", 2, "frag", 2},
      {"a fragment after a whole buffer", 4, "12345678", 4},
      {"a fragment after a buffer and one", 5, "x", 1},
  };
  for (const Row& row : rows) {
    PutRecords(row.records, row.tail);
    pt::SetHeapBudget(36);  // four records a buffer
    EventFile events;
    ASSERT_EQ(events.recordsPerBuffer, 4);
    events.Open(name_, false, 64);
    ASSERT_EQ(events.status, 0) << row.what;
    EXPECT_EQ(ReadAll(events), Records(1, row.records)) << row.what;
    EXPECT_EQ(events.recordsInBuffer, row.lastFill) << row.what;
    events.Close();
  }
}

TEST_F(RecordFileIo, OneBulkReadFillsTheWholeBuffer) {
  // The largest buffer holds 65534 / 9 = 7281 whole records, so three more force a second fill.
  PutRecords(7281 + 3);
  EventFile events;
  events.Open(name_, false, 64);
  char record[9];
  events.Read(record);
  EXPECT_EQ(events.recordsInBuffer, 7281);
  EXPECT_EQ(std::string(record, 9), Records(1, 1));
  // Reads 2 to 7281 come from memory; read 7282 finds the buffer used up and fetches the last
  // three.
  for (int i = 2; i <= 7282; ++i) events.Read(record);
  EXPECT_EQ(events.recordsInBuffer, 3);
  EXPECT_EQ(std::string(record, 9), Records(7282, 7282));
  events.Close();
}

TEST_F(RecordFileIo, AMissingFileIsNotRetried) {
  EventFile events;
  const uint64_t start = platform::MonotonicMs();
  events.Open(name_, false, 64);
  EXPECT_EQ(events.status, platform::kFileNotFound);
  // A retry would have moved the test clock by its pause, so an unchanged time proves a single
  // attempt.
  EXPECT_EQ(platform::MonotonicMs(), start);
  EXPECT_EQ(OpenMode, 2);
}

// A FIFO or a device in place of the file is refused for good: access
// denied at once, without the retries a busy file gets.
TEST_F(RecordFileIo, AFileThatIsNotARegularOneIsNotRetried) {
  ASSERT_TRUE(MakeFifo(Path("PIPE.DAT"), 0666));
  ASSERT_TRUE(MakeSymlink("/dev/zero", Path("ZERO.DAT")));
  for (const char* name : {"PIPE.DAT", "ZERO.DAT"}) {
    for (const bool create : {false, true}) {
      EventFile events;
      const uint64_t start = platform::MonotonicMs();
      events.Open(Path(name), create, 64);
      // Access denied is also a busy code, so only LastOpenRefusedForGood keeps Open from retrying
      // here.
      EXPECT_EQ(events.status, platform::kAccessDenied) << name;
      EXPECT_EQ(platform::MonotonicMs(), start) << name;
    }
  }
}

TEST_F(RecordFileIo, CreateEmptiesTheFile) {
  PutRecords(3);
  EventFile events;
  events.Open(name_, true, 2);
  ASSERT_EQ(events.status, 0);
  EXPECT_TRUE(events.AtEnd());
  events.Close();
  EXPECT_EQ(fs::file_size(name_), 0u);
}

TEST_F(RecordFileIo, ABusyFileIsGivenUpFiveSecondsLaterAcrossMidnight) {
  PutRecords(1);
  const int16_t holder = HandleOpen(name_.c_str(), 17);  // write, deny all
  ASSERT_GE(holder, 0);
  // Two seconds before midnight, so the retry time must be measured across the wrap of the time of
  // day.
  pt::SetTime(23, 59, 58);
  // A value that differs from the 64 given to Open, so that a mode left behind would be noticed.
  OpenMode = 32;
  EventFile events;
  events.Open(name_, false, 64);
  EXPECT_EQ(events.status, platform::kAccessDenied);
  const platform::DosTime now = platform::GetTime();
  EXPECT_EQ(now.hour * 3600 + now.minute * 60 + now.second, 3);  // 00:00:03
  EXPECT_EQ(OpenMode, 32) << "the saved mode is put back";
  // OpenMode is shared by the whole program and would carry over into later tests.
  OpenMode = 2;
  HandleClose(holder);
}

// LetGo ignores its context argument and finds the handle to close here.
int16_t Holder = -1;
void LetGo(void*) { HandleClose(Holder); }

TEST_F(RecordFileIo, AFileBusyForTwoSecondsOpensOnALaterAttempt) {
  PutRecords(2);
  Holder = HandleOpen(name_.c_str(), 17);
  ASSERT_GE(Holder, 0);
  const uint64_t start = platform::MonotonicMs();
  // Attempts come every 500 ms. The holder lets go as the fourth pause reaches 2000 ms, so the
  // fifth attempt succeeds at exactly that time.
  pt::AtMs(start + 2000, LetGo, nullptr);
  EventFile events;
  events.Open(name_, false, 64);
  EXPECT_EQ(events.status, 0);
  EXPECT_EQ(platform::MonotonicMs() - start, 2000u);
  EXPECT_EQ(ReadAll(events), Records(1, 2));
  events.Close();
}

TEST_F(RecordFileIo, AReadThatStaysRefusedEndsTheProgramAfterTheRetryTime) {
  PutRecords(2);
  EventFile events;
  events.Open(name_, false, 1);  // write only: every read is refused (kAccessDenied)
  ASSERT_EQ(events.status, 0);
  const uint64_t start = platform::MonotonicMs();
  // Drops earlier output, as the console text is compared whole below.
  pt::TakeConsoleOutput();
  char record[9];
  try {
    events.Read(record);
    ADD_FAILURE() << "the read went on";
  } catch (const pt::ProgramEnded& ended) {
    EXPECT_EQ(ended.code, platform::kDiskReadError);
  }
  EXPECT_EQ(platform::MonotonicMs() - start, 5000u);
  EXPECT_EQ(pt::TakeConsoleOutput(), "Runtime error 100 at RecordFile.Read " + name_ + ".\r\n");
  // The exit arrived as an exception with the file still open, and the destructor does not close
  // it.
  events.Close();
}

TEST_F(RecordFileIo, OpenWithoutMemoryGoesToTheReport) {
  PutRecords(1);
  // One byte short of a 9-byte record: construction returns with no buffer and status -255, and
  // only Open turns that into the report.
  pt::SetHeapBudget(8);
  EventFile events;
  pt::TakeConsoleOutput();
  try {
    events.Open(name_, false, 64);
    ADD_FAILURE() << "the open went on";
  } catch (const pt::ProgramEnded& ended) {
    // The exit code is the status -255, whose low byte is 1.
    EXPECT_EQ(ended.code & 0xFF, 1);
  }
  EXPECT_NE(pt::TakeConsoleOutput().find("INIT for this file reported bad return code\r\n"),
            std::string::npos);
}

}  // namespace
