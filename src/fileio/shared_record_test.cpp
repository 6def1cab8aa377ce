/*
 * Runs the record file operations against real files in a temporary directory and compares the
 * bytes left on disk or the records read back. Platform hooks count the writes and swap a file in
 * the middle of an open. Where an operation is meant to end the program, the exit arrives as a
 * ProgramEnded exception, so the test can check its code and then close the handle, which is still
 * open.
 */
#include "fileio/share_mode.h"
#include "fileio/shared_record.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fileio/dos_handles.h"
#include "fileio/open_retrying.h"
#include "platform/dos_codes.h"
#include "platform/testing.h"
#include "platform/testing_files.h"
#include "support/temp_dir.h"

namespace {

namespace pt = platform::testing;

class RecordFiles : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    name_ = Path("VORTAN.DAT");
  }
  std::string name_;
};

TEST_F(RecordFiles, WriteSeekAndReadBack) {
  SharedRecordFile f;
  AssignRecordFile(f, name_, 4);
  EXPECT_EQ(OpenRecordFile(f), platform::kFileNotFound);
  EXPECT_EQ(f.handle, -1);
  ASSERT_EQ(CreateRecordFile(f), 0);
  WriteRecord(f, "AAAA");
  WriteRecord(f, "BBBB");
  // The count is 2 here, so the seek lands on byte 8, the end, and the next write appends.
  SeekRecord(f, RecordCount(f));
  WriteRecord(f, "CCCC");
  SeekRecord(f, 1);
  WriteRecord(f, "bbbb");
  EXPECT_EQ(RecordCount(f), 3u);
  CloseRecordFile(f);

  ASSERT_EQ(OpenRetrying(ShareReadDenyWrite, RetryBounded, [&] { return OpenRecordFile(f); }), 0);
  std::string seen;
  char record[4];
  while (!RecordFileAtEnd(f)) {
    ReadRecord(f, record);
    seen.append(record, 4);
  }
  EXPECT_EQ(seen, "AAAAbbbbCCCC");
  CloseRecordFile(f);
}

TEST_F(RecordFiles, SeveralRecordsInOneWriteAndACut) {
  // Three whole records and a fragment of two bytes, which the cut at record 3 (byte 12) has to
  // remove.
  Write("VORTAN.DAT", "AAAABBBBCCCCDD");
  SharedRecordFile f;
  AssignRecordFile(f, name_, 4);
  ASSERT_EQ(OpenRecordFile(f), 0);
  int writes = 0;
  pt::AfterWrite("VORTAN.DAT", [&] { ++writes; });
  SeekRecord(f, 1);
  WriteRecords(f, "bbbbcccc", 2);
  WriteRecords(f, "", 0);
  EXPECT_EQ(writes, 1);
  SeekRecord(f, 3);
  CutRecordFile(f);
  CloseRecordFile(f);
  EXPECT_EQ(Read("VORTAN.DAT"), "AAAAbbbbcccc");
}

TEST_F(RecordFiles, AFragmentAtTheEndIsAReadError) {
  Write("VORTAN.DAT", "AAAABB");
  SharedRecordFile f;
  AssignRecordFile(f, name_, 4);
  ASSERT_EQ(OpenRecordFile(f), 0);
  EXPECT_EQ(RecordCount(f), 1u);
  char record[4];
  ReadRecord(f, record);
  EXPECT_FALSE(RecordFileAtEnd(f));
  // Drops earlier console output, so the comparison below sees only the message of the failed
  // read.
  pt::TakeConsoleOutput();
  try {
    ReadRecord(f, record);
    ADD_FAILURE() << "the fragment was taken as a record";
  } catch (const pt::ProgramEnded& ended) {
    EXPECT_EQ(ended.code, platform::kDiskReadError);
  }
  EXPECT_EQ(pt::TakeConsoleOutput(), "Runtime error 100 at ReadRecord " + name_ + ".\r\n");
  HandleClose(f.handle);
}

TEST_F(RecordFiles, AFailedWriteEndsTheProgramWith101) {
  Write("VORTAN.DAT", "AAAA");
  SharedRecordFile f;
  AssignRecordFile(f, name_, 4);
  // This selector gives a read-only access mode, so the open succeeds and only the write fails.
  // The handle keeps that access when OpenMode is set back.
  SetShareMode(ShareReadDenyWrite);
  ASSERT_EQ(OpenRecordFile(f), 0);
  SetShareMode(ShareReadWrite);
  try {
    WriteRecord(f, "ZZZZ");
    ADD_FAILURE() << "a write on a read-only handle went on";
  } catch (const pt::ProgramEnded& ended) {
    EXPECT_EQ(ended.code, platform::kDiskWriteError);
  }
  HandleClose(f.handle);
}

}  // namespace

// Another process renames a new file onto the name while the open claims
// the old one: the open lets the old file go and holds the new one, so
// that nothing is read from or written to a file no one opens any more.
TEST_F(RecordFiles, AFileReplacedUnderItsNameDuringTheClaimIsOpenedAgain) {
  Write("VORTAN.DAT", "OLD.");
  Write("NEW.TMP", "NEW.");
  pt::AfterGuardTaken("VORTAN.DAT", [this] {
    std::filesystem::rename(Path("NEW.TMP"), Path("VORTAN.DAT"));
  });
  SharedRecordFile f;
  AssignRecordFile(f, name_, 4);
  ASSERT_EQ(OpenRecordFile(f), 0);
  char record[4];
  ReadRecord(f, record);
  EXPECT_EQ(std::string(record, 4), "NEW.");
  // Byte 4 is the end of the new file, so the final contents show that the write, like the read,
  // went to it.
  SeekRecord(f, 1);
  WriteRecord(f, "MORE");
  CloseRecordFile(f);
  EXPECT_EQ(Read("VORTAN.DAT"), "NEW.MORE");
}
