// Held directories: names in them are reached from the descriptor held for
// the run, whatever becomes of the path, and nothing of what they hold is
// kept: each open, look and listing sees the directory as it is then.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/dos_codes.h"
#include "platform/files.h"
#include "platform/files/files_test_fixture.h"
#include "support/child_process.h"

namespace platform {
namespace {

class HeldDirectories : public filetest::TempDrive {
 protected:
  // The whole file `name` as a handle reads it; "" when it does not open.
  std::string ReadThrough(std::string_view name) {
    int16_t handle = kNoHandle;
    if (OpenFile(name, kOpenRead, handle) != 0) return "";
    char bytes[64];
    uint32_t got = 0;
    EXPECT_EQ(ReadFile(handle, bytes, sizeof bytes, got), 0);
    EXPECT_EQ(CloseFile(handle), 0);
    return std::string(bytes, got);
  }

  // Makes `name` with `bytes` through a create; false when it is refused.
  bool CreateWith(std::string_view name, std::string_view bytes) {
    int16_t handle = kNoHandle;
    if (CreateNewFile(name, handle) != 0) return false;
    uint32_t written = 0;
    EXPECT_EQ(WriteFile(handle, bytes.data(), static_cast<uint32_t>(bytes.size()), written), 0);
    return CloseFile(handle) == 0;
  }

  // The name find-first gives for `pattern`, or "" with its code.
  static std::string Found(std::string_view pattern) {
    FoundFile found;
    return FindFirst(pattern, found) == 0 ? found.name : "";
  }
};

TEST_F(HeldDirectories, ADirectoryRenamedAwayStaysTheOneItsNamesReach) {
  Write("NODE1/SFDOORS.DAT", "held");
  Write("NODE1/SUB/DEEP.DAT", "deep");
  ASSERT_EQ(HoldDirectory("C:\\node1\\"), 0);  // in any case, as every name
  ASSERT_EQ(std::rename(Path("NODE1").c_str(), Path("MOVED").c_str()), 0);
  Write("NODE1/SFDOORS.DAT", "new");
  Write("NODE1/ONLYNEW.DAT", "new");

  EXPECT_EQ(ReadThrough("C:\\NODE1\\SFDOORS.DAT"), "held");
  EXPECT_EQ(ReadThrough("C:\\NODE1\\sfdoors.dat"), "held");
  EXPECT_EQ(ReadThrough("C:\\NODE1\\SUB\\DEEP.DAT"), "deep");
  EXPECT_EQ(ReadThrough("C:\\NODE1\\ONLYNEW.DAT"), "");
  EXPECT_EQ(Found("C:\\NODE1\\*.DAT"), "SFDOORS.DAT");
  EXPECT_TRUE(CreateWith("C:\\NODE1\\MADE.DAT", "made"));
  EXPECT_EQ(Read("MOVED/MADE.DAT"), "made");
  EXPECT_FALSE(Exists("NODE1/MADE.DAT"));
  // A directory not held is reached by its path, as it is now.
  EXPECT_EQ(ReadThrough("C:\\MOVED\\SFDOORS.DAT"), "held");
}

TEST_F(HeldDirectories, ADirectoryRemovedHoldsNothingAndTakesNothing) {
  Write("NODE1/SFDOORS.DAT", "held");
  ASSERT_EQ(HoldDirectory("C:\\NODE1"), 0);
  ASSERT_EQ(unlink(Path("NODE1/SFDOORS.DAT").c_str()), 0);
  ASSERT_EQ(rmdir(Path("NODE1").c_str()), 0);
  Write("NODE1/SFDOORS.DAT", "new");

  int16_t handle = kNoHandle;
  EXPECT_EQ(OpenFile("C:\\NODE1\\SFDOORS.DAT", kOpenReadWrite, handle), kFileNotFound);
  EXPECT_NE(CreateNewFile("C:\\NODE1\\MADE.DAT", handle), 0);
  FoundFile found;
  EXPECT_NE(FindFirst("C:\\NODE1\\*.*", found), 0);
  EXPECT_FALSE(Exists("NODE1/MADE.DAT"));
  EXPECT_EQ(Read("NODE1/SFDOORS.DAT"), "new");
}

TEST_F(HeldDirectories, OnlyADirectoryIsHeld) {
  Write("NODE1/SFDOORS.DAT", "x");
  EXPECT_EQ(HoldDirectory("C:\\NODE1\\SFDOORS.DAT"), kPathNotFound);
  EXPECT_EQ(HoldDirectory("C:\\NOSUCH"), kPathNotFound);
  EXPECT_EQ(HoldDirectory("C:\\NOSUCH\\NODE1"), kPathNotFound);
  EXPECT_EQ(HoldDirectory("C:\\NODE1"), 0);
  EXPECT_EQ(HoldDirectory("C:\\NODE1\\"), 0) << "held once";
}

TEST_F(HeldDirectories, TheCurrentDirectoryIsHeldFromItsFirstRelativeName) {
  Write("DOOR/VORTAN.DAT", "held");
  EnterDirectory("DOOR");
  EXPECT_EQ(ReadThrough("VORTAN.DAT"), "held");
  ASSERT_EQ(std::rename(Path("DOOR").c_str(), Path("MOVED").c_str()), 0);
  Write("DOOR/VORTAN.DAT", "new");
  // C: is where the program started: its name of the door's directory
  // still reaches the directory the program is in.
  EXPECT_EQ(ReadThrough("C:\\DOOR\\VORTAN.DAT"), "held");
  EXPECT_EQ(ReadThrough("VORTAN.DAT"), "held");
}

TEST_F(HeldDirectories, EachLookAndListingSeesTheDirectoryAsItIsNow) {
  MakeDirectory("NODE1");
  ASSERT_EQ(HoldDirectory("C:\\NODE1"), 0);
  const std::vector<std::string> names = {"C:\\NODE1\\SFDOORS.DAT", "C:\\NODE1\\SFMAIN.DAT"};
  std::vector<ListedKind> kinds;
  std::vector<std::string> onDisk;
  EXPECT_EQ(Found("C:\\NODE1\\*.DAT"), "");
  ASSERT_EQ(ListNamesIn(names, kinds, onDisk), 0);
  EXPECT_EQ(kinds, (std::vector<ListedKind>{ListedKind::kMissing, ListedKind::kMissing}));

  Write("NODE1/sfdoors.dat", "x");
  MakeDirectory("NODE1/SFMAIN.DAT");
  EXPECT_EQ(Found("C:\\NODE1\\*.DAT"), "SFMAIN.DAT");
  EXPECT_EQ(Found("C:\\NODE1\\SFDOORS.DAT"), "sfdoors.dat");
  ASSERT_EQ(ListNamesIn(names, kinds, onDisk), 0);
  EXPECT_EQ(kinds, (std::vector<ListedKind>{ListedKind::kFile, ListedKind::kDirectory}));
  EXPECT_EQ(onDisk[0], "sfdoors.dat");

  ASSERT_EQ(unlink(Path("NODE1/sfdoors.dat").c_str()), 0);
  EXPECT_EQ(Found("C:\\NODE1\\SFDOORS.DAT"), "");
  ASSERT_EQ(ListNamesIn(names, kinds, onDisk), 0);
  EXPECT_EQ(kinds[0], ListedKind::kMissing);
}

// Forked processes (the nodes of a test) that list one held directory at
// the same moment each read the listing whole: none moves another's place
// in it.
TEST_F(HeldDirectories, ForkedProcessesListAHeldDirectoryEachOnItsOwn) {
  for (int i = 0; i < 300; ++i) Write("NODE1/F" + std::to_string(i) + ".DAT", "");
  ASSERT_EQ(HoldDirectory("C:\\NODE1"), 0);
  EXPECT_EQ(Found("C:\\NODE1\\F1.DAT"), "F1.DAT");
  const std::vector<ChildEnd> ends = RunAtOnce(4, [](int, int out) {
    for (int round = 0; round < 50; ++round) {
      FoundFile found;
      if (FindFirst("C:\\NODE1\\F299.*", found) != 0 || found.name != "F299.DAT") {
        dprintf(out, "round %d: %s\n", round, found.name.c_str());
        _exit(1);
      }
    }
  });
  for (const ChildEnd& end : ends) {
    EXPECT_TRUE(end.exited) << end.output;
    EXPECT_EQ(end.exitCode, 0) << end.output;
  }
  EXPECT_EQ(Found("C:\\NODE1\\F299.*"), "F299.DAT");
}

}  // namespace
}  // namespace platform
