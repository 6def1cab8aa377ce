// What an open refuses at once: a file that is not a regular one, and a
// symbolic link that another user planted in a directory others can write.
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/dos_codes.h"
#include "platform/files.h"
#include "platform/files/files_test_fixture.h"
#include "support/child_process.h"

namespace platform {
namespace {

constexpr uid_t kOtherUser = 4321;  // a node user who is not the door's
constexpr uid_t kSysop = 2000;      // owns the shared directory in some cases

// The opens the program makes: read deny-write, read deny-none, read-write
// compatibility, and the create.
struct Open {
  const char* what;
  uint8_t mode;
  bool create;
};
constexpr Open kOpens[] = {
    {"read deny-write", 0x20, false},
    {"read deny-none", 0x40, false},
    {"read-write", 0x02, false},
    {"create", 0x02, true},
};

uint16_t Try(const Open& open, std::string_view name, int16_t& handle) {
  handle = kNoHandle;
  return open.create ? CreateFile(name, handle) : OpenFile(name, open.mode, handle);
}

class OpenRefusals : public filetest::TempDrive {};

TEST_F(OpenRefusals, AFileThatIsNotARegularOneIsRefusedAtOnceWithoutBlocking) {
  ASSERT_EQ(mkfifo(Path("PIPE.DAT").c_str(), 0666), 0);  // no writer: a read would block
  ASSERT_EQ(symlink("/dev/zero", Path("ZERO.DAT").c_str()), 0);  // endless bytes
  MakeDirectory("FOLDER.DAT");
  for (const char* name : {"PIPE.DAT", "ZERO.DAT", "FOLDER.DAT"}) {
    for (const Open& open : kOpens) {
      SCOPED_TRACE(std::string(name) + ", " + open.what);
      int16_t handle = kNoHandle;
      EXPECT_EQ(Try(open, name, handle), kAccessDenied);
      EXPECT_EQ(handle, kNoHandle);
      EXPECT_EQ(LastOpenRefusal(), OpenRefusal::kNotRegularFile);
      EXPECT_EQ(ExtendedError(), kAccessDenied) << "a refusal, not a sharing conflict";
    }
  }
  // The devices of DOS stay devices, and a regular file opens as before.
  Write("PLAIN.DAT", "x");
  for (const char* name : {"NUL", "CON", "PLAIN.DAT"}) {
    int16_t handle = kNoHandle;
    EXPECT_EQ(OpenFile(name, 0x40, handle), 0) << name;
    EXPECT_EQ(LastOpenRefusal(), OpenRefusal::kNone) << name;
    EXPECT_EQ(CloseFile(handle), 0);
  }
}

TEST_F(OpenRefusals, OtherFailuresAreNoRefusal) {
  int16_t handle = kNoHandle;
  ASSERT_EQ(mkfifo(Path("PIPE.DAT").c_str(), 0666), 0);
  EXPECT_EQ(OpenFile("PIPE.DAT", 0x20, handle), kAccessDenied);
  EXPECT_EQ(OpenFile("MISSING.DAT", 0x20, handle), kFileNotFound);
  EXPECT_EQ(LastOpenRefusal(), OpenRefusal::kNone) << "each open notes its own";
}

// A link `name` in the folder `folder` of the given mode and owner, owned
// by `linkOwner`, to a file `target` outside it. Needs root.
struct LinkCase {
  const char* what;
  mode_t folderMode;
  uid_t folderOwner;  // 0: the door's own user here (root)
  uid_t linkOwner;
  bool followed;
};

class PlantedLinks : public filetest::TempDrive {
 protected:
  void SetUp() override {
    TempDrive::SetUp();
    if (HasFatalFailure()) return;
    if (geteuid() != 0) GTEST_SKIP() << "links of other users need root (lchown)";
  }

  // DIR/NODE with the folder's mode and owner; DIR/NODE/VORTAN.DAT a link
  // to DIR/VICTIM.DAT.
  void Plant(const LinkCase& c, bool targetExists) {
    const std::string folder = Path("NODE");
    if (Exists("NODE")) std::filesystem::remove_all(folder);
    MakeDirectory("NODE");
    std::filesystem::remove(Path("VICTIM.DAT"));
    if (targetExists) Write("VICTIM.DAT", "victim");
    ASSERT_EQ(symlink(Path("VICTIM.DAT").c_str(), (folder + "/VORTAN.DAT").c_str()), 0);
    ASSERT_EQ(lchown((folder + "/VORTAN.DAT").c_str(), c.linkOwner, static_cast<gid_t>(-1)), 0);
    ASSERT_EQ(chown(folder.c_str(), c.folderOwner, static_cast<gid_t>(-1)), 0);
    ASSERT_EQ(chmod(folder.c_str(), c.folderMode), 0);
  }
};

const LinkCase kLinkCases[] = {
    {"a private folder, anyone's link", 0755, 0, kOtherUser, true},
    {"a group-writable folder, another user's link", 0775, 0, kOtherUser, false},
    {"an other-writable folder, another user's link", 0757, 0, kOtherUser, false},
    {"a sticky world-writable folder, another user's link", 01777, 0, kOtherUser, false},
    {"a group-writable folder, the door user's link", 0775, 0, 0, true},
    {"another user's folder, a third user's link", 0755, kSysop, kOtherUser, false},
    // Followed for a node user (below), not for root: the folder's owner
    // could otherwise lead root's writes anywhere.
    {"another user's folder, that user's link", 0775, kSysop, kSysop, false},
    {"another user's folder, the door user's link", 0775, kSysop, 0, true},
};

TEST_F(PlantedLinks, ALinkIsFollowedOnlyWhenItsOwnerMayBeTrusted) {
  for (const LinkCase& c : kLinkCases) {
    for (const Open& open : kOpens) {
      SCOPED_TRACE(std::string(c.what) + ", " + open.what);
      Plant(c, true);
      int16_t handle = kNoHandle;
      const uint16_t result = Try(open, "NODE\\VORTAN.DAT", handle);
      if (c.followed) {
        ASSERT_EQ(result, 0);
        EXPECT_EQ(LastOpenRefusal(), OpenRefusal::kNone);
        EXPECT_EQ(CloseFile(handle), 0);
        EXPECT_EQ(Read("VICTIM.DAT"), open.create ? "" : "victim");
      } else {
        EXPECT_EQ(result, kAccessDenied);
        EXPECT_EQ(handle, kNoHandle);
        EXPECT_EQ(LastOpenRefusal(), OpenRefusal::kForeignLink);
        EXPECT_EQ(ExtendedError(), kAccessDenied);
        EXPECT_EQ(Read("VICTIM.DAT"), "victim") << "the file the link names is untouched";
      }
    }
  }
}

TEST_F(PlantedLinks, ARefusedLinkToNothingMakesNoFile) {
  for (const LinkCase& c : kLinkCases) {
    SCOPED_TRACE(c.what);
    Plant(c, false);
    int16_t handle = kNoHandle;
    const uint16_t result = CreateFile("NODE\\VORTAN.DAT", handle);
    EXPECT_EQ(result, c.followed ? 0 : kAccessDenied);
    EXPECT_EQ(Exists("VICTIM.DAT"), c.followed);
    if (result == 0) {
      EXPECT_EQ(CloseFile(handle), 0);
    }
    // A create-new never follows a link: the name is taken.
    EXPECT_EQ(CreateNewFile("NODE\\VORTAN.DAT", handle), kFileExists);
  }
}

// A node user trusts the folder owner's link, as Linux does in sticky
// folders; root, above, does not.
TEST_F(PlantedLinks, AUserOtherThanRootFollowsTheFolderOwnersLink) {
  const LinkCase c = {"another user's folder, that user's link", 0775, kSysop, kSysop, true};
  Plant(c, true);
  ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);
  ASSERT_EQ(chmod(Path("VICTIM.DAT").c_str(), 0644), 0);
  const ChildEnd end = RunInChild([](int out) {
    if (setgroups(0, nullptr) != 0 || setgid(kOtherUser) != 0 || setuid(kOtherUser) != 0) {
      return WriteAll(out, "no setuid");
    }
    int16_t handle = kNoHandle;
    WriteAll(out, std::to_string(OpenFile("NODE\\VORTAN.DAT", 0x40, handle)));
  });
  EXPECT_EQ(end.output, "0");
}

TEST_F(PlantedLinks, EachLinkOfAChainIsJudgedInItsOwnFolder) {
  // The sysop's link in a folder of theirs leads to a link another user
  // planted in a group-writable folder.
  MakeDirectory("SYSOP");
  MakeDirectory("SHARED");
  Write("VICTIM.DAT", "victim");
  ASSERT_EQ(symlink(Path("VICTIM.DAT").c_str(), Path("SHARED/PLANTED.DAT").c_str()), 0);
  ASSERT_EQ(lchown(Path("SHARED/PLANTED.DAT").c_str(), kOtherUser, static_cast<gid_t>(-1)), 0);
  ASSERT_EQ(chmod(Path("SHARED").c_str(), 0775), 0);
  ASSERT_EQ(symlink("../SHARED/PLANTED.DAT", Path("SYSOP/VORTAN.DAT").c_str()), 0);
  int16_t handle = kNoHandle;
  EXPECT_EQ(OpenFile("SYSOP\\VORTAN.DAT", 0x02, handle), kAccessDenied);
  EXPECT_EQ(LastOpenRefusal(), OpenRefusal::kForeignLink);
  // Once the link in the shared folder is the sysop's own, the chain is
  // followed to its end.
  ASSERT_EQ(lchown(Path("SHARED/PLANTED.DAT").c_str(), 0, static_cast<gid_t>(-1)), 0);
  ASSERT_EQ(OpenFile("SYSOP\\VORTAN.DAT", 0x02, handle), 0);
  uint32_t got = 0;
  char bytes[16] = {};
  EXPECT_EQ(ReadFile(handle, bytes, sizeof bytes, got), 0);
  EXPECT_EQ(std::string(bytes, got), "victim");
  EXPECT_EQ(CloseFile(handle), 0);
}

}  // namespace
}  // namespace platform
