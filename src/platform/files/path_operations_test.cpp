// Delete, rename, mode and group, symbolic links.
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/dos_codes.h"
#include "platform/files.h"
#include "platform/files/files_test_fixture.h"
#include "support/child_process.h"

namespace platform {
namespace {


class FileNames : public filetest::TempDrive {};

TEST_F(FileNames, DeleteRemovesTheFileFoundInAnyCase) {
  Write("Old.Log", "x");
  EXPECT_EQ(DeleteFile("OLD.LOG"), 0);
  EXPECT_FALSE(Exists("Old.Log"));
  EXPECT_EQ(DeleteFile("OLD.LOG"), kFileNotFound);
  EXPECT_EQ(ExtendedError(), kFileNotFound);
  EXPECT_EQ(DeleteFile("NOSUCH\\OLD.LOG"), kPathNotFound);
  EXPECT_EQ(DeleteFile("NUL"), kAccessDenied);
  ASSERT_EQ(mkdir(Path("DOORS").c_str(), 0777), 0);
  EXPECT_EQ(DeleteFile("DOORS"), kAccessDenied);
}

// A FIFO this user may only read, found where a file is deleted: the look
// at it does not wait for a writer.
TEST_F(FileNames, DeletingAFifoDoesNotWaitForItsWriter) {
  if (geteuid() != 0) GTEST_SKIP() << "the FIFO of another user needs root (chown)";
  ASSERT_EQ(mkfifo(Path("PIPE.LOG").c_str(), 0444), 0);
  ASSERT_EQ(chown(Path("PIPE.LOG").c_str(), 4321, 4321), 0);
  ASSERT_EQ(chmod(dir_.c_str(), 0777), 0);
  const ChildEnd end = RunInChild([](int out) {
    alarm(20);  // a look that waits would never end
    if (setgid(65534) != 0 || setuid(65534) != 0) return WriteAll(out, "no setuid");
    WriteAll(out, std::to_string(DeleteFile("PIPE.LOG")));
  });
  EXPECT_EQ(end.output, "0");
  EXPECT_TRUE(end.exited) << "ended by signal " << end.signal;
  EXPECT_FALSE(Exists("PIPE.LOG"));
}

TEST_F(FileNames, RenameReplacesAnExistingFileOrChangesCase) {
  ASSERT_EQ(mkdir(Path("DOORS").c_str(), 0777), 0);
  Write("new.tmp", "new");
  Write("DOORS/Sfdoors.Dat", "old");
  EXPECT_EQ(RenameFile("NEW.TMP", "doors\\SFDOORS.DAT"), 0);
  EXPECT_EQ(Read("DOORS/Sfdoors.Dat"), "new");  // the name it had
  EXPECT_FALSE(Exists("new.tmp"));

  // Onto its own name in another case: the file takes that case.
  EXPECT_EQ(RenameFile("DOORS\\SFDOORS.DAT", "DOORS\\SFDOORS.DAT"), 0);
  EXPECT_FALSE(Exists("DOORS/Sfdoors.Dat"));
  EXPECT_EQ(Read("DOORS/SFDOORS.DAT"), "new");
  EXPECT_EQ(RenameFile("DOORS\\sfdoors.dat", "DOORS\\SFDOORS.DAT"), 0);
  EXPECT_EQ(Read("DOORS/SFDOORS.DAT"), "new");

  EXPECT_EQ(RenameFile("MISSING", "OTHER"), kFileNotFound);
  EXPECT_EQ(RenameFile("DOORS\\SFDOORS.DAT", "NOSUCH\\X"), kPathNotFound);
  EXPECT_EQ(RenameFile("DOORS\\SFDOORS.DAT", "NUL"), kAccessDenied);
}

TEST_F(FileNames, IsSymbolicLinkTellsALinkFromAFile) {
  Write("target.dat", "x");
  ASSERT_EQ(symlink(Path("target.dat").c_str(), Path("Link.Dat").c_str()), 0);
  ASSERT_EQ(symlink(Path("gone").c_str(), Path("dangling").c_str()), 0);
  EXPECT_TRUE(IsSymbolicLink("LINK.DAT"));
  EXPECT_TRUE(IsSymbolicLink("DANGLING"));
  EXPECT_FALSE(IsSymbolicLink("TARGET.DAT"));
  EXPECT_FALSE(IsSymbolicLink("MISSING"));
  EXPECT_FALSE(IsSymbolicLink("NOSUCH\\LINK.DAT"));
}

}  // namespace
}  // namespace platform
