/*
 * Exercises shared text files on real files in a temporary directory, from the end-of-text search
 * up to whole lines. Text goes in through the append and rewrite opens and is compared with the
 * raw bytes on disk, or raw bytes are written and read back as lines. Open failures and wrong
 * modes leave a pending result, which has to be taken before the next check. Failed reads and
 * writes arrive as a ProgramEnded exception instead. Some tests open a second handle directly to
 * play another program or to force a refusal.
 */
#include "fileio/share_mode.h"
#include "fileio/shared_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fileio/dos_handles.h"
#include "platform/dos_codes.h"
#include "platform/testing.h"
#include "support/temp_dir.h"
#include "util/io_result.h"

namespace {

namespace pt = platform::testing;

class TextFiles : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    // Takes any result still pending from an earlier test, so that the first check sees only its
    // own.
    TakeIOResult();
  }

  // Loops the way a caller would, asking TextAtEnd before each line, and expects no pending result
  // after either the open or the close.
  std::vector<std::string> ReadAllLines(const std::string& name, std::size_t max = 255) {
    SharedText f;
    AssignSharedText(f, Path(name));
    ResetText(f);
    EXPECT_EQ(TakeIOResult(), 0);
    std::vector<std::string> lines;
    std::string line;
    while (!TextAtEnd(f)) {
      ReadTextLine(f, line, max);
      lines.push_back(line);
    }
    CloseText(f);
    EXPECT_EQ(TakeIOResult(), 0);
    return lines;
  }
  // A failed ASSERT here leaves only this helper; the calling test goes on to its own comparison.
  void AppendBytes(const std::string& name, const std::string& text) {
    SharedText f;
    AssignSharedText(f, Path(name));
    AppendText(f);
    ASSERT_EQ(TakeIOResult(), 0);
    WriteText(f, text);
    CloseText(f);
    EXPECT_EQ(TakeIOResult(), 0);
  }
};

// The rows sit around the 128-byte block edge. Only the last block is searched, so a 26 in an
// earlier block is passed over, and of two marks in the last block the first one counts.
TEST_F(TextFiles, SeekTextEndPositions) {
  struct Row {
    const char* what;
    std::string contents;
    uint32_t expected;
  };
  const std::vector<Row> rows = {
      {"empty", "", 0},
      {"300 bytes ending with 26", std::string(299, 'a') + "\x1A", 299},
      {"128 bytes, no 26", std::string(128, 'b'), 128},
      {"129 bytes, no 26", std::string(129, 'b'), 129},
      {"26 then more text in the last block", std::string(130, 'c') + "\x1Axyz", 130},
      {"two 26 in the last block: the first", std::string(5, 'd') + "\x1A\x1A" + "e", 5},
      {"a 26 only in an earlier block", "\x1A" + std::string(199, 'f'), 200},
      {"a 26 as the block's first byte", std::string(256, 'g') + "\x1A", 256},
  };
  for (const Row& row : rows) {
    Write("T.TXT", row.contents);
    const int16_t handle = HandleOpen(Path("T.TXT").c_str(), 2);
    ASSERT_GE(handle, 0);
    SeekTextEnd(handle);
    uint32_t position = 0;
    // Offset 0 by method 1 moves nothing and reports where SeekTextEnd left the handle.
    EXPECT_EQ(HandleSeek(handle, 0, 1, position), 0);
    EXPECT_EQ(position, row.expected) << row.what;
    EXPECT_EQ(HandleClose(handle), 0);
  }
}

TEST_F(TextFiles, AppendReplacesTheEndOfTextMarkAndOverwritesOnlyAsFarAsItGoes) {
  Write("LOG", std::string(299, 'a') + "\x1A");
  AppendBytes("LOG", "new\r\n");
  EXPECT_EQ(Read("LOG"), std::string(299, 'a') + "new\r\n");

  // The mark is at byte 3, so "12" replaces the mark and the X. The bytes behind it stay, because
  // appending does not cut the file.
  Write("MID", "ABC\x1AXYZW");
  AppendBytes("MID", "12");
  EXPECT_EQ(Read("MID"), "ABC12YZW");

  Write("EMPTY", "");
  AppendBytes("EMPTY", "x");
  EXPECT_EQ(Read("EMPTY"), "x");
}

TEST_F(TextFiles, AppendCreatesAMissingFileAndAnOpenWithoutWritesChangesNothing) {
  AppendBytes("NEW.LOG", "first\r\n");
  EXPECT_EQ(Read("NEW.LOG"), "first\r\n");
  Write("KEEP", "ABC\x1AXYZ");
  // Opening moves to the mark but writes nothing, and the close finds no collected bytes to drain,
  // so the mark and the text behind it survive.
  AppendBytes("KEEP", "");
  EXPECT_EQ(Read("KEEP"), "ABC\x1AXYZ") << "no write of 0 bytes cuts the file";
}

TEST_F(TextFiles, AppendThatCannotOpenLeavesItsErrorAndCreatesNothing) {
  SharedText f;
  // The missing directory gives path-not-found rather than file-not-found, so the append does not
  // go on to create anything.
  AssignSharedText(f, Path("NODIR") + "/X.LOG");
  AppendText(f);
  EXPECT_EQ(TakeIOResult(), platform::kPathNotFound);
  EXPECT_EQ(f.mode, TextMode::kClosed);
  EXPECT_EQ(f.handle, -1);
  EXPECT_FALSE(Exists("NODIR"));
}

TEST_F(TextFiles, AppendToAFileHeldByAnotherHandleIsRefusedAndKeepsIt) {
  Write("HELD", "held\r\n");
  // Mode 2 is read-write with compatibility sharing, and this holder keeps the append's own open
  // out. The error is not file-not-found, so it is returned and the contents stay.
  const int16_t holder = HandleOpen(Path("HELD").c_str(), 2);
  ASSERT_GE(holder, 0);
  SharedText f;
  AssignSharedText(f, Path("HELD"));
  AppendText(f);
  EXPECT_EQ(TakeIOResult(), platform::kCriticalSharingViolation);
  EXPECT_EQ(HandleClose(holder), 0);
  EXPECT_EQ(Read("HELD"), "held\r\n");
}

TEST_F(TextFiles, OutputReachesTheFileAtFullBlocksAndAtClose) {
  SharedText f;
  AssignSharedText(f, Path("OUT"));
  RewriteText(f);
  ASSERT_EQ(TakeIOResult(), 0);
  std::string expected;
  // Each line takes 8 bytes with its CR LF, so ten make 80, short of the 128 that would cause a
  // write.
  for (int i = 0; i < 10; ++i) {
    WriteTextLine(f, "line " + std::to_string(i));
    expected += "line " + std::to_string(i) + "\r\n";
  }
  EXPECT_EQ(Read("OUT"), "") << "ten short lines wait for the close";
  CloseText(f);
  EXPECT_EQ(Read("OUT"), expected);

  RewriteText(f);
  ASSERT_EQ(TakeIOResult(), 0);
  // One block of 128 bytes goes out at once; the other 2 wait for the close.
  WriteText(f, std::string(130, 'z'));
  EXPECT_EQ(Read("OUT"), std::string(128, 'z')) << "the old text is gone, one block written";
  CloseText(f);
  EXPECT_EQ(Read("OUT"), std::string(130, 'z'));
}

// Each row pairs raw contents with the lines expected from them. In the block edge row the CR is
// the last byte of the first block and the LF the first of the next, so a reader that forgot the
// CR would report an extra empty line.
TEST_F(TextFiles, LinesAsTheyAreRead) {
  struct Row {
    const char* what;
    std::string contents;
    std::vector<std::string> lines;
  };
  // Longer than the default limit of 255, so 45 characters have to be skipped before "next" is
  // read.
  const std::string longLine(300, 'L');
  const std::vector<Row> rows = {
      {"empty file", "", {}},
      {"CR LF lines", "one\r\ntwo\r\n", {"one", "two"}},
      {"no line end on the last line", "one\r\ntwo", {"one", "two"}},
      {"LF and CR alone", "a\nb\rc", {"a", "b", "c"}},
      {"empty lines", "\r\n\r\nx\r\n", {"", "", "x"}},
      {"26 ends the text", "one\r\ntw\x1Ao\r\nthree\r\n", {"one", "tw"}},
      {"26 after a line end", "one\r\n\x1A", {"one"}},
      {"CR LF across a block edge", std::string(127, 'p') + "\r\nq", {std::string(127, 'p'), "q"}},
      {"a long line is cut, its rest skipped", longLine + "\r\nnext", {std::string(255, 'L'), "next"}},
      {"NUL bytes are kept", std::string("a\0b\r\n", 5), {std::string("a\0b", 3)}},
  };
  for (const Row& row : rows) {
    Write("IN", row.contents);
    EXPECT_EQ(ReadAllLines("IN"), row.lines) << row.what;
  }
  Write("IN", "abcdef\r\nxy");
  // With a limit of 3, "def" is skipped instead of turning up as a line of its own.
  EXPECT_EQ(ReadAllLines("IN", 3), (std::vector<std::string>{"abc", "xy"}));
}

TEST_F(TextFiles, AVeryLongLineIsReadWithoutHanging) {
  // The line fills more than 781 blocks and is longer than a 16-bit count can hold, so skipping
  // its rest has to go on across many refills.
  Write("BIG", std::string(100000, 'B') + "\r\nend");
  EXPECT_EQ(ReadAllLines("BIG"), (std::vector<std::string>{std::string(255, 'B'), "end"}));
}

TEST_F(TextFiles, InputOpenDeniesNothingToOthers) {
  Write("SHARED", "text\r\n");
  // The writer is there before the text is opened, and a second one comes after it, so sharing is
  // tried in both orders.
  const int16_t writer = HandleOpen(Path("SHARED").c_str(), 65);  // write, deny none
  ASSERT_GE(writer, 0);
  SharedText f;
  AssignSharedText(f, Path("SHARED"));
  ResetText(f);
  EXPECT_EQ(TakeIOResult(), 0);
  const int16_t second = HandleOpen(Path("SHARED").c_str(), 65);
  EXPECT_GE(second, 0) << "another writer may come while the text is read";
  // OpenMode is already back at 2 while the text is still open; the sharing mode belongs to the
  // handle from the open on.
  EXPECT_EQ(OpenMode, 2);
  std::string line;
  ReadTextLine(f, line);
  EXPECT_EQ(line, "text");
  CloseText(f);
  EXPECT_EQ(HandleClose(writer), 0);
  // The check above lets the test go on after a failure, so there may be no second handle to
  // close.
  if (second >= 0) {
    EXPECT_EQ(HandleClose(second), 0);
  }
}

TEST_F(TextFiles, OpenFailuresAndWrongModesArePending) {
  SharedText f;
  AssignSharedText(f, Path("MISSING"));
  ResetText(f);
  EXPECT_EQ(TakeIOResult(), platform::kFileNotFound);
  EXPECT_EQ(f.mode, TextMode::kClosed);

  // Old contents show that a refused read still empties the line.
  std::string line = "stale";
  ReadTextLine(f, line);
  EXPECT_EQ(line, "");
  EXPECT_EQ(TakeIOResult(), platform::kFileNotOpenForInput);
  // Reporting the end for a file that is not open keeps a read loop from running for ever.
  EXPECT_TRUE(TextAtEnd(f));
  EXPECT_EQ(TakeIOResult(), platform::kFileNotOpenForInput);
  WriteText(f, "x");
  EXPECT_EQ(TakeIOResult(), platform::kFileNotOpenForOutput);
  CloseText(f);
  EXPECT_EQ(TakeIOResult(), platform::kFileNotOpen);

  Write("IN", "x");
  AssignSharedText(f, Path("IN"));
  ResetText(f);
  ASSERT_EQ(TakeIOResult(), 0);
  // The file is open, but for input, so the write is refused just as on a closed file, and the
  // contents checked at the end are unchanged.
  WriteTextLine(f, "no");
  EXPECT_EQ(TakeIOResult(), platform::kFileNotOpenForOutput);
  CloseText(f);
  EXPECT_EQ(Read("IN"), "x");
}

TEST_F(TextFiles, NamesBeyondSixtyFourCharactersAndNamesWithNul) {
  const std::string name(200, 'n');
  AppendBytes(name, "long\r\n");
  EXPECT_EQ(Read(name), "long\r\n");

  SharedText f;
  // Passed on as a C string, this name would end at the NUL and create "A". It is refused before
  // any create, which the last check confirms.
  AssignSharedText(f, Path("A") + std::string(1, '\0') + "B");
  RewriteText(f);
  EXPECT_EQ(TakeIOResult(), platform::kPathNotFound);
  EXPECT_FALSE(Exists("A"));
}

// A handle that cannot do what the text asks of it: the host refuses.
TEST_F(TextFiles, AFailedReadOrWriteEndsTheProgram) {
  Write("RO", "abc\r\n");
  SharedText f;
  AssignSharedText(f, Path("RO"));
  ResetText(f);
  ASSERT_EQ(TakeIOResult(), 0);
  // Swaps the handle under an open input text for one that may only write. The text still counts
  // as open for input, so the read gets as far as FillSharedText and fails there.
  ASSERT_EQ(HandleClose(f.handle), 0);
  f.handle = HandleOpen(Path("RO").c_str(), 1);  // write only
  ASSERT_GE(f.handle, 0);
  // Empties the captured output, so the comparison below sees the error message alone.
  pt::TakeConsoleOutput();
  std::string line;
  try {
    ReadTextLine(f, line);
    ADD_FAILURE() << "the read went on";
  } catch (const pt::ProgramEnded& ended) {
    EXPECT_EQ(ended.code, platform::kDiskReadError);
  }
  EXPECT_EQ(pt::TakeConsoleOutput(), "Runtime error 100 at FillSharedText " + Path("RO") + ".\r\n");
  // The exception left this handle open, so it is closed directly before the same file is opened
  // again.
  HandleClose(f.handle);

  SharedText g;
  AssignSharedText(g, Path("RO"));
  RewriteText(g);
  ASSERT_EQ(TakeIOResult(), 0);
  ASSERT_EQ(HandleClose(g.handle), 0);
  g.handle = HandleOpen(Path("RO").c_str(), 0);  // read only
  // Six bytes do not fill a block, so nothing is written yet. The read-only handle is first asked
  // to write when CloseText drains them, which is why only the close is inside the try.
  WriteText(g, "queued");
  try {
    CloseText(g);
    ADD_FAILURE() << "the close went on";
  } catch (const pt::ProgramEnded& ended) {
    EXPECT_EQ(ended.code, platform::kDiskWriteError);
  }
  EXPECT_EQ(pt::TakeConsoleOutput(), "Runtime error 101 at DrainSharedText " + Path("RO") + ".\r\n");
  HandleClose(g.handle);
}

}  // namespace
