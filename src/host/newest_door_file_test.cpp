// NewestDoorFile: the candidate with the latest packed date and time; ties
// and missing files keep the earlier candidate.
#include "host/newest_door_file.h"

#include <gtest/gtest.h>

#include "host/board_dir_test_fixture.h"
#include "platform/testing_files.h"

namespace {

class NewestDoorFileTest : public BoardDirTest {
 protected:
  // Writes `name` in SF/ last written at 2026-01-05 10:mm:ss (mm < 0: absent).
  void Place(const char* name, int minute, int second = 0) {
    if (minute < 0) return;
    Write(std::string("SF/") + name, "x\r\n");
    ASSERT_TRUE(boardfiles::SetLastWritten(HostPath(std::string("SF/") + name), 2026, 1, 5, 10,
                                           minute, second));
  }
};

TEST_F(NewestDoorFileTest, PicksTheStrictlyNewestInOrderOfPrecedence) {
  struct Case {
    int doors, main, mess, file;  // minute past 10:00, or -1 when absent
    const char* expected;
  };
  const Case cases[] = {
      {-1, -1, -1, -1, "SFDOORS.DAT"},  // none: SFDOORS.DAT
      {5, -1, -1, -1, "SFDOORS.DAT"},
      {-1, -1, -1, 5, "SFFILE.DAT"},    // any existing one beats a missing SFDOORS.DAT
      {5, 6, -1, -1, "SFMAIN.DAT"},     // one minute later wins
      {5, -1, 5, -1, "SFDOORS.DAT"},    // the same time keeps the earlier candidate
      {5, 7, -1, 7, "SFMAIN.DAT"},      // ties among later ones too
      {1, 2, 3, 4, "SFFILE.DAT"},
      {4, 3, 2, 1, "SFDOORS.DAT"},
      {1, 9, 5, 8, "SFMAIN.DAT"},
  };
  for (const Case& c : cases) {
    boardfiles::RemoveTree(HostPath("SF"));
    MakeDirectory("SF");
    Place("SFDOORS.DAT", c.doors);
    Place("SFMAIN.DAT", c.main);
    Place("SFMESS.DAT", c.mess);
    Place("SFFILE.DAT", c.file);
    EXPECT_EQ(NewestDoorFile("C:\\SF\\"), c.expected)
        << c.doors << " " << c.main << " " << c.mess << " " << c.file;
  }
}

TEST_F(NewestDoorFileTest, TwoSecondsIsTheFinestDifferenceThatCounts) {
  Place("SFDOORS.DAT", 5, 10);
  Place("SFMESS.DAT", 5, 11);  // the same packed time as 10:05:10
  EXPECT_EQ(NewestDoorFile("C:\\SF\\"), "SFDOORS.DAT");
  Place("SFMESS.DAT", 5, 12);
  EXPECT_EQ(NewestDoorFile("C:\\SF\\"), "SFMESS.DAT");
}

TEST_F(NewestDoorFileTest, TheDirectoryIsPutUnchangedInFrontAndNamesMatchInAnyCase) {
  Write("sffile.dat", "x\r\n");
  Write("SF/sfmess.dat", "x\r\n");
  EXPECT_EQ(NewestDoorFile(""), "SFFILE.DAT");
  EXPECT_EQ(NewestDoorFile("C:"), "SFFILE.DAT");
  EXPECT_EQ(NewestDoorFile("C:\\SF\\"), "SFMESS.DAT");
  EXPECT_EQ(NewestDoorFile("C:\\SF"), "SFDOORS.DAT");  // looks for C:\SFSFDOORS.DAT and so on
}

TEST_F(NewestDoorFileTest, ADirectoryOfACandidatesNameIsNotAFile) {
  Write("SFDOORS.DAT", "x\r\n");
  MakeDirectory("SFMAIN.DAT");
  ASSERT_TRUE(boardfiles::SetLastWritten(HostPath("SFDOORS.DAT"), 2020, 1, 1, 0, 0, 0));
  EXPECT_EQ(NewestDoorFile(""), "SFDOORS.DAT");
}

TEST_F(NewestDoorFileTest, TheDirectoryIsListedOnceForTheCandidatesMissingAsSpelled) {
  Write("SFDOORS.DAT", "x\r\n");
  Write("sfmess.dat", "x\r\n");
  ASSERT_TRUE(boardfiles::SetLastWritten(HostPath("SFDOORS.DAT"), 2020, 1, 1, 0, 0, 0));
  const uint64_t before = platform::testing::DirectoryListings();
  EXPECT_EQ(NewestDoorFile(""), "SFMESS.DAT");
  EXPECT_EQ(platform::testing::DirectoryListings() - before, 1u);
}

}  // namespace
