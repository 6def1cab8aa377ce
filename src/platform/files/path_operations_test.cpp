// Delete, rename, mode and group, symbolic links.
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/dos_codes.h"
#include "platform/files.h"
#include "platform/files/files_test_fixture.h"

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
