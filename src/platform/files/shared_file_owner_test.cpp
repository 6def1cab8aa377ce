// A new file given the owner, group and mode of its directory, or refused
// before anything is made where this process cannot give them.
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/dos_codes.h"
#include "platform/files.h"
#include "platform/files/files_test_fixture.h"
#include "support/child_process.h"

namespace platform {
namespace {

// Each test asks OwnerOfSharedFile what could be given, then compares that with what
// CreateNewSharedFile does. The root cases run in the test process; the cases of an ordinary user
// run in a forked child, since giving up root cannot be undone.
constexpr uid_t kNodeUser = 4321;
constexpr gid_t kBoardGroup = 4321;
constexpr uid_t kNobody = 65534;

class SharedFileOwnerTest : public filetest::TempDrive {
 protected:
  void SetUp() override {
    TempDrive::SetUp();
    // A fatal failure in the base SetUp returns only from that function, so it has to be looked
    // for here.
    if (HasFatalFailure()) return;
    if (geteuid() != 0) GTEST_SKIP() << "directories of other users need root (chown)";
  }

  // DIR/DOOR with the given owner, group and mode.
  void MakeDoorDirectory(uid_t uid, gid_t gid, mode_t mode) {
    // Clears the file of the case before, which would otherwise make the create answer
    // kFileExists.
    std::filesystem::remove_all(Path("DOOR"));
    MakeDirectory("DOOR");
    ASSERT_EQ(chown(Path("DOOR").c_str(), uid, gid), 0);
    // chmod comes last and ignores the umask, so the mode is exact even while the 077 of an
    // earlier case is still in force.
    ASSERT_EQ(chmod(Path("DOOR").c_str(), mode), 0);
  }

  struct stat Look(std::string_view relative) const {
    struct stat st {};
    EXPECT_EQ(stat(Path(relative).c_str(), &st), 0) << relative;
    return st;
  }
};

TEST_F(SharedFileOwnerTest, RootGivesTheNewFileItsDirectorysOwnerGroupAndGroupWrite) {
  struct Case {
    const char* what;
    uid_t uid;
    gid_t gid;
    mode_t directoryMode;
    mode_t umask;
    mode_t fileMode;
  };
  // The expected file mode is the directory's mode & 0666, whatever the umask: 0770 gives 0660,
  // where a umask of 077 alone would leave 0600.
  const Case cases[] = {
      {"the nodes' group-writable directory", kNobody, kBoardGroup, 02775, 022, 0664},
      {"a directory only its owner writes", kNobody, kBoardGroup, 0755, 022, 0644},
      {"a tight umask in a group-writable directory", kNobody, kBoardGroup, 0770, 077, 0660},
      {"root's own directory", 0, 0, 0755, 022, 0644},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MakeDoorDirectory(c.uid, c.gid, c.directoryMode);
    umask(c.umask);
    SharedFileOwner owner;
    ASSERT_EQ(OwnerOfSharedFile("DOOR\\VORTAN.DAT", owner), 0);
    EXPECT_TRUE(owner.ownerGiven && owner.groupGiven);
    EXPECT_EQ(owner.directory, Path("DOOR"));
    int16_t handle = kNoHandle;
    ASSERT_EQ(CreateNewSharedFile("DOOR\\VORTAN.DAT", handle), 0);
    EXPECT_EQ(CloseFile(handle), 0);
    const struct stat made = Look("DOOR/VORTAN.DAT");
    EXPECT_EQ(made.st_uid, c.uid);
    EXPECT_EQ(made.st_gid, c.gid);
    // The mask drops the file type but keeps the set-id bits, so the 02000 of a 02775 directory
    // must not show up on the file.
    EXPECT_EQ(made.st_mode & 07777, c.fileMode);
    EXPECT_EQ(CreateNewSharedFile("DOOR\\VORTAN.DAT", handle), kFileExists);
  }
}

// A user other than root can give a new file only its own user, and a
// group it is in (or that the directory passes on); where the directory
// asks for more the create is refused and nothing is made.
TEST_F(SharedFileOwnerTest, AnotherUserIsRefusedWhereItCannotGiveTheOwner) {
  struct Case {
    const char* what;
    uid_t uid;
    gid_t gid;
    mode_t directoryMode;
    const char* expected;  // ownerGiven, groupGiven, the create's result
  };
  const Case cases[] = {
      {"its own directory", kNodeUser, kBoardGroup, 0755, "1 1 0"},
      {"another user's directory it may write", kNobody, kBoardGroup, 0777, "0 1 5"},
      {"its own directory of a group it is not in", kNodeUser, kNobody, 0777, "1 0 5"},
      {"... that passes that group on", kNodeUser, kNobody, 02777, "1 1 0"},
  };
  // Lets other users pass through this directory, as the child must once it is no longer root.
  ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MakeDoorDirectory(c.uid, c.gid, c.directoryMode);
    const ChildEnd end = RunInChild([](int out) {
      const gid_t groups[] = {kBoardGroup};
      // setuid goes last: without root the two group calls would be refused.
      if (setgroups(1, groups) != 0 || setgid(kBoardGroup) != 0 || setuid(kNodeUser) != 0) {
        return WriteAll(out, "no setuid");
      }
      SharedFileOwner owner;
      if (OwnerOfSharedFile("DOOR\\VORTAN.DAT", owner) != 0) return WriteAll(out, "no look");
      int16_t handle = kNoHandle;
      const uint16_t made = CreateNewSharedFile("DOOR\\VORTAN.DAT", handle);
      WriteAll(out, std::to_string(owner.ownerGiven) + " " + std::to_string(owner.groupGiven) +
                        " " + std::to_string(made));
    });
    EXPECT_EQ(end.output, c.expected);
    // The last character is the create's result: "0 1 5" demands that no file exists, "1 1 0" that
    // one does.
    EXPECT_EQ(Exists("DOOR/VORTAN.DAT"), std::string(c.expected).back() == '0');
  }
}

TEST_F(SharedFileOwnerTest, AMissingDirectoryIsNoPlaceForAFile) {
  SharedFileOwner owner;
  EXPECT_EQ(OwnerOfSharedFile("NODIR\\VORTAN.DAT", owner), kPathNotFound);
  int16_t handle = kNoHandle;
  EXPECT_EQ(CreateNewSharedFile("NODIR\\VORTAN.DAT", handle), kPathNotFound);
  // A failed create leaves the caller's handle as it was.
  EXPECT_EQ(handle, kNoHandle);
}

}  // namespace
}  // namespace platform
