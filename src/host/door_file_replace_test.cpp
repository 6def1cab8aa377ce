// ReplaceDoorFile against another user of the board's directories: names
// swapped for links while the new file is on its way, what an earlier run
// or another user left under the working name, who may read the new file,
// and whose it is once it is in place.
#include "host/door_file_replace.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "host/board_dir_test_fixture.h"
#include "platform/testing_files.h"
#include "support/child_process.h"
#include "support/host_files.h"
#include "support/host_users.h"

namespace {

namespace fs = std::filesystem;
namespace pt = platform::testing;

constexpr char kBoardName[] = "C:\\SF\\SFDOORS.DAT";
constexpr char kOld[] = "JANE CALLER\r\n555-0100\r\nSPRINGFIELD\r\n0\r\n";
constexpr char kNew[] = "JANE CALLER\r\n555-0100\r\nSPRINGFIELD\r\n-600\r\n";
constexpr char kVictimText[] = "a file of the door's user elsewhere\n";

class DoorFileReplaceTest : public BoardDirTest {
 protected:
  void SetUp() override {
    BoardDirTest::SetUp();
    if (HasFatalFailure()) return;
    Write("SF/SFDOORS.DAT", kOld);
    Write("OTHER/VICTIM.DAT", kVictimText);
    ASSERT_TRUE(SetFileMode(HostPath("OTHER/VICTIM.DAT"), 0600));
  }

  FileLook Lstat(std::string_view relative) const {
    const FileLook look = LookAtName(HostPath(relative));
    EXPECT_TRUE(look.found) << relative;
    return look;
  }

  // The victim as it was made: its content and mode.
  void ExpectVictimUntouched() const {
    EXPECT_EQ(Read("OTHER/VICTIM.DAT"), kVictimText);
    EXPECT_EQ(Lstat("OTHER/VICTIM.DAT").permissions, 0600u);
  }

  // Another user's move: `relative` (whatever it is) goes aside and a
  // symbolic link to the victim takes its name.
  void SwapForLinkToVictim(std::string_view relative) const {
    const std::string path = HostPath(relative);
    if (fs::exists(fs::symlink_status(path))) fs::rename(path, HostPath("OTHER/MOVED ASIDE"));
    fs::create_symlink(HostPath("OTHER/VICTIM.DAT"), path);
  }
};

// A node user who can write the node directory swaps a name for a link to
// a file of the door's user at each step of the new file's way. The file
// elsewhere keeps its mode and content, and the board's name holds the new
// file, never a link.
TEST_F(DoorFileReplaceTest, ALinkSwappedInOnTheWayChangesNoOtherFile) {
  using Trigger = void (*)(std::string_view, pt::FileAction);
  struct Case {
    const char* step;
    Trigger trigger;
    const char* swapped;  // the name that becomes a link
  };
  const Case cases[] = {
      {"create", pt::AfterCreate, "SF/SFDOORS.$$$"}, {"write", pt::AfterWrite, "SF/SFDOORS.$$$"},
      {"close", pt::AfterClose, "SF/SFDOORS.$$$"},   {"create", pt::AfterCreate, "SF/SFDOORS.DAT"},
      {"close", pt::AfterClose, "SF/SFDOORS.DAT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.swapped) + " after the " + c.step);
    boardfiles::RemoveTree(HostPath("SF"));
    fs::remove_all(HostPath("OTHER/MOVED ASIDE"));
    Write("SF/SFDOORS.DAT", kOld);
    ASSERT_TRUE(SetFileMode(HostPath("SF/SFDOORS.DAT"), 0666));
    bool swapped = false;
    c.trigger("SFDOORS.$$$", [&] {
      SwapForLinkToVictim(c.swapped);
      swapped = true;
    });
    EXPECT_EQ(ReplaceDoorFile(kBoardName, kNew), 0);
    pt::Reset();
    MapDriveC();
    EXPECT_TRUE(swapped);
    ExpectVictimUntouched();
    EXPECT_TRUE(Lstat("SF/SFDOORS.DAT").regular) << "the board's file became a link";
    EXPECT_EQ(Read("SF/SFDOORS.DAT"), kNew);
  }
}

// Between its create and its rename, no file beside the board's holds the
// caller's data where anyone but the door's user could open it, whatever
// the umask; the board's own file is kept at 0600 here.
TEST_F(DoorFileReplaceTest, TheNewFileIsOpenToNobodyElseOnItsWay) {
  SetUmask(0);
  ASSERT_TRUE(SetFileMode(HostPath("SF/SFDOORS.DAT"), 0600));
  std::vector<std::string> open;
  int looks = 0;
  auto look = [&] {
    ++looks;
    for (const auto& entry : fs::recursive_directory_iterator(HostPath("SF"))) {
      const std::string name = entry.path().filename().string();
      if (!entry.is_regular_file() || name == "SFDOORS.DAT") continue;
      const FileLook look = Lstat(fs::relative(entry.path(), Root()).string());
      if (look.permissions & 077) open.push_back(name);
    }
  };
  pt::AfterCreate("SFDOORS.$$$", look);
  pt::AfterWrite("SFDOORS.$$$", look);
  pt::AfterClose("SFDOORS.$$$", look);
  EXPECT_EQ(ReplaceDoorFile(kBoardName, kNew), 0);
  EXPECT_EQ(looks, 3);
  EXPECT_EQ(open, std::vector<std::string>{});
  EXPECT_EQ(Read("SF/SFDOORS.DAT"), kNew);
  EXPECT_EQ(Lstat("SF/SFDOORS.DAT").permissions, 0600u);
  EXPECT_EQ(Entries("SF"), std::vector<std::string>{"SFDOORS.DAT"});
}

// What lies under the working name when the door comes: what an earlier
// door of this user left is cleared and the file replaced; anything else is
// neither followed nor removed, and the file is rewritten in place.
TEST_F(DoorFileReplaceTest, AStaleWorkingNameIsClearedOnlyWhenItIsTheDoorsOwn) {
  struct Case {
    const char* what;
    std::function<void()> make;
    bool cleared;
  };
  const Case cases[] = {
      {"a file", [&] { Write("SF/SFDOORS.$$$", "stale"); }, true},
      {"the door's directory with its file",
       [&] {
         Write("SF/SFDOORS.$$$/SFDOORS.$$$", "half a door file");
         ASSERT_TRUE(SetFileMode(HostPath("SF/SFDOORS.$$$"), 0700));
       },
       true},
      {"a link to a file", [&] { SwapForLinkToVictim("SF/SFDOORS.$$$"); }, false},
      {"a link to a directory",
       [&] { fs::create_directory_symlink(HostPath("OTHER"), HostPath("SF/SFDOORS.$$$")); }, false},
      {"a dangling link",
       [&] { fs::create_symlink(HostPath("OTHER/NONE"), HostPath("SF/SFDOORS.$$$")); }, false},
      {"a FIFO", [&] { ASSERT_TRUE(MakeFifo(HostPath("SF/SFDOORS.$$$"), 0666)); }, false},
      {"a directory of another mode",
       [&] {
         MakeDirectory("SF/SFDOORS.$$$");
         ASSERT_TRUE(SetFileMode(HostPath("SF/SFDOORS.$$$"), 0755));
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    boardfiles::RemoveTree(HostPath("SF"));
    Write("SF/SFDOORS.DAT", kOld);
    c.make();
    const uint64_t before = InodeOf("SF/SFDOORS.DAT");
    const FileLook stale = Lstat("SF/SFDOORS.$$$");
    EXPECT_EQ(ReplaceDoorFile(kBoardName, kNew), 0);
    EXPECT_EQ(Read("SF/SFDOORS.DAT"), kNew);
    ExpectVictimUntouched();
    if (c.cleared) {
      EXPECT_NE(InodeOf("SF/SFDOORS.DAT"), before);
      EXPECT_EQ(Entries("SF"), std::vector<std::string>{"SFDOORS.DAT"});
    } else {
      EXPECT_EQ(InodeOf("SF/SFDOORS.DAT"), before);  // rewritten in place
      const FileLook after = Lstat("SF/SFDOORS.$$$");
      EXPECT_EQ(after.inode, stale.inode);
      EXPECT_EQ(after.mode, stale.mode);
    }
  }
}

// The board's file of another user, in a group of its own, as the board
// keeps it. The door's user may read and write it through the group, and
// write the directory.
class DoorFileOwnerTest : public DoorFileReplaceTest {
 protected:
  static constexpr uint32_t kBoardUser = 2000;
  static constexpr uint32_t kDoorUser = 2001;
  static constexpr uint32_t kBoardGroup = 3000;

  void SetUp() override {
    DoorFileReplaceTest::SetUp();  // first: TearDown needs what it keeps
    if (HasFatalFailure()) return;
    if (!RunsAsRoot()) GTEST_SKIP() << "giving files to other users needs root";
    ASSERT_TRUE(SetFileMode(Root(), 0755));
    ASSERT_TRUE(SetFileMode(HostPath("SF"), 0777));
    ASSERT_TRUE(SetFileOwner(HostPath("SF/SFDOORS.DAT"), kBoardUser, kBoardGroup));
    ASSERT_TRUE(SetFileMode(HostPath("SF/SFDOORS.DAT"), 0660));
  }

  void ExpectTheBoardsFile() const {
    const FileLook look = Lstat("SF/SFDOORS.DAT");
    EXPECT_TRUE(look.regular);
    EXPECT_EQ(look.owner, kBoardUser);
    EXPECT_EQ(look.group, kBoardGroup);
    EXPECT_EQ(look.permissions, 0660u);
    EXPECT_EQ(Read("SF/SFDOORS.DAT"), kNew);
    EXPECT_EQ(Entries("SF"), std::vector<std::string>{"SFDOORS.DAT"});
  }
};

TEST_F(DoorFileOwnerTest, ADoorThatMayGiveTheOwnerReplacesTheFileWithItsOwner) {
  const uint64_t before = InodeOf("SF/SFDOORS.DAT");
  EXPECT_EQ(ReplaceDoorFile(kBoardName, kNew), 0);
  EXPECT_NE(InodeOf("SF/SFDOORS.DAT"), before);
  ExpectTheBoardsFile();
}

TEST_F(DoorFileOwnerTest, ADoorOfAnotherUserRewritesTheFileInPlace) {
  const uint64_t before = InodeOf("SF/SFDOORS.DAT");
  const ChildEnd end = RunInChild([](int) {
    if (!BecomeUser(kDoorUser, kBoardGroup)) EndChildAtOnce(99);
    EndChildAtOnce(ReplaceDoorFile(kBoardName, kNew));
  });
  ASSERT_TRUE(end.exited);
  EXPECT_EQ(end.exitCode, 0);
  EXPECT_EQ(InodeOf("SF/SFDOORS.DAT"), before);
  ExpectTheBoardsFile();
}

}  // namespace
