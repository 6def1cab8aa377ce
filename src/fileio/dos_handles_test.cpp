// The DOS handle operations on real files: open, create, create-new, seek,
// read, write, close and what each leaves in LastDosError.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fileio/dos_handles.h"
#include "fileio/share_mode.h"
#include "platform/dos_codes.h"
#include "support/host_files.h"
#include "support/host_users.h"
#include "support/temp_dir.h"

namespace {

TEST(ToAsciiz, AppendsTheNul) {
  const std::string z = ToAsciiz("AB");
  // The two letters and the appended NUL make three bytes: the NUL counts in size(), apart from
  // the terminator c_str() always supplies.
  ASSERT_EQ(z.size(), 3u);
  EXPECT_EQ(z[2], '\0');
  EXPECT_STREQ(z.c_str(), "AB");
  // The explicit length 3 keeps the NUL inside the string; built from the bare literal it would
  // end at "A" and fit.
  EXPECT_FALSE(NameFitsAsciiz(std::string("A\0B", 3)));
  EXPECT_TRUE(NameFitsAsciiz("A.B"));
}

class HandleFiles : public TempDirTest {};

TEST_F(HandleFiles, OpenSetsAndClearsLastDosError) {
  // A stale value no step here expects: the missing file must replace it with its own code, and
  // the later successful open must clear that code to 0.
  LastDosError = 99;
  EXPECT_EQ(HandleOpen(Path("MISSING").c_str(), 0), -1);
  EXPECT_EQ(LastDosError, platform::kFileNotFound);
  Write("A.TXT", "abc");
  const int16_t handle = HandleOpen(Path("A.TXT").c_str(), 0);
  ASSERT_GE(handle, 0);
  EXPECT_EQ(LastDosError, 0);
  EXPECT_EQ(HandleClose(handle), 0);
  // Nothing is opened between the two closes, so the handle number cannot have passed to another
  // file.
  EXPECT_NE(HandleClose(handle), 0) << "a closed handle reports its failure";
}

TEST_F(HandleFiles, CreateEmptiesAndLeavesLastDosErrorOnSuccess) {
  Write("B.TXT", "old contents");
  // Planted so that a create that cleared the error on success would show as 0.
  LastDosError = 7;
  const int16_t handle = HandleCreate(Path("B.TXT").c_str());
  ASSERT_GE(handle, 0);
  EXPECT_EQ(LastDosError, 7);
  EXPECT_EQ(HandleWrite(handle, "new", 3), 0);
  EXPECT_EQ(HandleClose(handle), 0);
  // The old text is longer than the new one, so a create that did not empty the file would leave
  // "new contents".
  EXPECT_EQ(Read("B.TXT"), "new");
}

TEST_F(HandleFiles, CreateNewRefusesAnExistingFileAndKeepsIt) {
  Write("C.TXT", "keep me");
  EXPECT_EQ(HandleCreateNew(Path("C.TXT").c_str()), -1);
  EXPECT_EQ(LastDosError, platform::kFileExists);
  EXPECT_EQ(Read("C.TXT"), "keep me");
  const int16_t handle = HandleCreateNew(Path("D.TXT").c_str());
  ASSERT_GE(handle, 0);
  EXPECT_EQ(HandleClose(handle), 0);
  EXPECT_TRUE(Exists("D.TXT"));
}

TEST_F(HandleFiles, SeekReadAndTheEndOfTheFile) {
  Write("E.TXT", "0123456789");
  const int16_t handle = HandleOpen(Path("E.TXT").c_str(), 2);
  ASSERT_GE(handle, 0);
  uint32_t position = 0;
  EXPECT_EQ(HandleSeek(handle, 0, 2, position), 0);
  EXPECT_EQ(position, 10u);
  EXPECT_EQ(HandleSeek(handle, 4, 0, position), 0);
  // Method 1 counts from the current position: 4 from the seek before plus 2 gives 6, which leaves
  // "6789" to read.
  EXPECT_EQ(HandleSeek(handle, 2, 1, position), 0);
  EXPECT_EQ(position, 6u);
  char buffer[16] = {};
  uint32_t got = 99;
  // Asking for 16 bytes with 4 left is a short read, not a failure; it leaves the position at 10,
  // where the next read gets nothing.
  EXPECT_EQ(HandleRead(handle, buffer, sizeof buffer, got), 0);
  EXPECT_EQ(std::string(buffer, got), "6789");
  EXPECT_EQ(HandleRead(handle, buffer, sizeof buffer, got), 0);
  EXPECT_EQ(got, 0u) << "a read of 0 bytes is the end of the file";
  EXPECT_EQ(HandleClose(handle), 0);
}

TEST_F(HandleFiles, FailedReadAndWriteReportTheirCode) {
  Write("F.TXT", "data");
  const int16_t reader = HandleOpen(Path("F.TXT").c_str(), 0);
  ASSERT_GE(reader, 0);
  EXPECT_NE(HandleWrite(reader, "x", 1), 0);
  EXPECT_EQ(HandleClose(reader), 0);
  const int16_t writer = HandleOpen(Path("F.TXT").c_str(), 1);
  ASSERT_GE(writer, 0);
  char buffer[4];
  // Preset to a nonzero count, so the 0 checked below must come from the failed read itself.
  uint32_t got = 99;
  EXPECT_NE(HandleRead(writer, buffer, sizeof buffer, got), 0);
  EXPECT_EQ(got, 0u) << "a failed read is never taken as bytes read";
  EXPECT_EQ(HandleClose(writer), 0);
  EXPECT_EQ(Read("F.TXT"), "data");
}

TEST_F(HandleFiles, LockRegionClearsOrSetsLastDosError) {
  Write("G.TXT", "data");
  const int16_t handle = HandleOpen(Path("G.TXT").c_str(), 2);
  ASSERT_GE(handle, 0);
  LastDosError = 99;
  // LockRegion returns nothing, so LastDosError is the sole sign of its result. Action 0 locks the
  // file's four bytes, and the unlock names the same region.
  LockRegion(handle, 0, 0, 4);
  EXPECT_EQ(LastDosError, 0);
  LockRegion(handle, 1, 0, 4);
  EXPECT_EQ(LastDosError, 0);
  EXPECT_EQ(HandleClose(handle), 0);
  LockRegion(handle, 0, 0, 4);
  EXPECT_NE(LastDosError, 0) << "a closed handle";
}

}  // namespace

namespace {

// A refused link is reported with the name as the program gave it; the
// report's own opens change nothing the refused open left behind.
std::vector<std::string> Reported;
// Global because a RefusedLinkReport is a plain function pointer and cannot capture the test's
// path.
std::string OtherFile;

// Disturbs on purpose what the refused open left: it changes OpenMode, and its successful open
// clears LastDosError and LastOpenRefusedForGood. The test's checks after HandleOpen therefore
// hold only if the values are put back. Passing name.data() on relies on a NUL following the view.
void NoteReport(std::string_view name) {
  Reported.emplace_back(name);
  OpenMode = ShareReadDenyNone;
  const int16_t handle = HandleOpen(OtherFile.c_str(), OpenMode);  // as the log would
  if (handle >= 0) HandleClose(handle);
  HandleOpen(name.data(), OpenMode);  // refused again: not reported again
}

TEST_F(HandleFiles, ARefusedLinkIsReportedAndRefusedForGood) {
  if (!RunsAsRoot()) GTEST_SKIP() << "a link of another user needs root (lchown)";
  Write("VICTIM.DAT", "victim");
  Write("OTHER.LOG", "");
  OtherFile = Path("OTHER.LOG");
  MakeDirectory("NODE");
  const std::string link = Path("NODE/VORTAN.DAT");
  ASSERT_TRUE(MakeSymlink(Path("VICTIM.DAT"), link));
  ASSERT_TRUE(SetLinkOwner(link, kOtherUser));
  ASSERT_TRUE(SetFileMode(Path("NODE"), 0775));
  Reported.clear();
  SetRefusedLinkReport(NoteReport);
  OpenMode = ShareReadWrite;
  EXPECT_EQ(HandleOpen(link.c_str(), OpenMode), -1);
  EXPECT_EQ(LastDosError, platform::kAccessDenied);
  EXPECT_TRUE(LastOpenRefusedForGood);
  EXPECT_EQ(OpenMode, 2) << "as the refused open had it";
  EXPECT_EQ(HandleCreate(link.c_str()), -1);
  EXPECT_TRUE(LastOpenRefusedForGood);
  // The report is process-wide, so it is taken out before later opens. Only EXPECT checks stand
  // since it was set, and these do not leave the test early, so this line is reached.
  SetRefusedLinkReport(nullptr);
  // One entry for the open and one for the create; a report made for the open inside NoteReport
  // would add more.
  EXPECT_EQ(Reported, (std::vector<std::string>{link, link}));
  // A create that followed the link would have emptied this file.
  EXPECT_EQ(Read("VICTIM.DAT"), "victim");
  // Any other result is not for good.
  EXPECT_EQ(HandleOpen(Path("MISSING.DAT").c_str(), 0), -1);
  EXPECT_FALSE(LastOpenRefusedForGood);
}

TEST_F(HandleFiles, AFileThatIsNotARegularOneIsRefusedForGood) {
  ASSERT_TRUE(MakeFifo(Path("PIPE.DAT"), 0666));
  EXPECT_EQ(HandleOpen(Path("PIPE.DAT").c_str(), 0), -1);
  EXPECT_EQ(LastDosError, platform::kAccessDenied);
  EXPECT_TRUE(LastOpenRefusedForGood);
  Write("PLAIN.DAT", "x");
  const int16_t handle = HandleOpen(Path("PLAIN.DAT").c_str(), 0);
  ASSERT_GE(handle, 0);
  // The pipe left the flag true, so this shows that a successful open resets it.
  EXPECT_FALSE(LastOpenRefusedForGood);
  EXPECT_EQ(HandleClose(handle), 0);
}

}  // namespace
