// ReplaceHeldFile: the held file's name, mode and group on a new file, the
// handles it takes, and a held file whose name has gone.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/dos_codes.h"
#include "platform/files.h"
#include "platform/files/files_test_fixture.h"

namespace platform {
namespace {

class HeldFileReplace : public filetest::TempDrive {
 protected:
  int16_t Hold(std::string_view name, uint8_t mode = kOpenReadWrite) {
    int16_t handle = kNoHandle;
    EXPECT_EQ(OpenFile(name, mode, handle), 0) << name;
    return handle;
  }
  struct stat StatOf(std::string_view relative) const {
    struct stat st {};
    EXPECT_EQ(lstat(Path(relative).c_str(), &st), 0) << relative;
    return st;
  }
};

TEST_F(HeldFileReplace, TheNewFileTakesTheNameAsSpelledOnDiskWithModeAndGroup) {
  Write("door.dat", "old");
  ASSERT_EQ(chmod(Path("door.dat").c_str(), 02640), 0);
  // Where this process may give the file another group, give it one.
  const gid_t group = StatOf("door.dat").st_gid + 1;
  const bool groupChanged = chown(Path("door.dat").c_str(), static_cast<uid_t>(-1), group) == 0;
  const struct stat original = StatOf("door.dat");

  const int16_t held = Hold("DOOR.DAT");
  bool replaced = false;
  EXPECT_EQ(ReplaceHeldFile(held, "$$$", "new content", replaced), 0);
  EXPECT_TRUE(replaced);
  EXPECT_EQ(CloseFile(held), 0);
  EXPECT_EQ(Read("door.dat"), "new content");
  const struct stat now = StatOf("door.dat");
  EXPECT_NE(now.st_ino, original.st_ino);
  EXPECT_EQ(now.st_mode & 07777, original.st_mode & 07777);
  EXPECT_EQ(now.st_uid, original.st_uid);
  if (groupChanged) {
    EXPECT_EQ(now.st_gid, group);
  }
  EXPECT_FALSE(Exists("DOOR.DAT"));
  EXPECT_FALSE(Exists("door.$$$"));
}

TEST_F(HeldFileReplace, OnlyAFileHandleWithWriteAccessIsTaken) {
  Write("door.dat", "old");
  struct Case {
    const char* what;
    int16_t handle;
    uint16_t rc;
  };
  int16_t nul = kNoHandle;
  ASSERT_EQ(OpenFile("NUL", kOpenReadWrite, nul), 0);
  const Case cases[] = {
      {"read only", Hold("DOOR.DAT", kOpenRead), kAccessDenied},
      {"the null device", nul, kAccessDenied},
      {"a standard handle", 1, kHandleInvalid},
      {"not open", 200, kHandleInvalid},
  };
  for (const Case& c : cases) {
    bool replaced = true;
    EXPECT_EQ(ReplaceHeldFile(c.handle, "$$$", "new", replaced), c.rc) << c.what;
    EXPECT_FALSE(replaced) << c.what;
  }
  EXPECT_EQ(Read("door.dat"), "old");
}

// The held file is replaced where it lies now: moved aside, under its new
// name; a held file that has no name any more is not replaced, and the
// caller may write through the handle.
TEST_F(HeldFileReplace, TheHeldFileIsReplacedWhereItLiesNow) {
  for (bool removed : {false, true}) {
    Write("door.dat", "old");
    const int16_t held = Hold("DOOR.DAT");
    if (removed) {
      ASSERT_EQ(unlink(Path("door.dat").c_str()), 0);
    } else {
      ASSERT_EQ(rename(Path("door.dat").c_str(), Path("aside.dat").c_str()), 0);
      Write("door.dat", "another file");
    }
    bool replaced = removed;
    EXPECT_EQ(ReplaceHeldFile(held, "$$$", "new", replaced), 0) << removed;
    EXPECT_EQ(replaced, !removed);
    EXPECT_EQ(CloseFile(held), 0);
    if (!removed) {
      EXPECT_EQ(Read("door.dat"), "another file");
      EXPECT_EQ(Read("aside.dat"), "new");
    }
    EXPECT_FALSE(Exists("door.$$$"));
    EXPECT_FALSE(Exists("aside.$$$"));
    std::filesystem::remove(Path("door.dat"));
    std::filesystem::remove(Path("aside.dat"));
  }
}

}  // namespace
}  // namespace platform
