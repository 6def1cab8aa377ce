// What the set-up check reasons a group may do with a file, from its
// owner, group and mode.
#include "door/check_access.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr uint32_t kNodes = 1234, kOther = 99;

platform::HostAccess Made(uint32_t mode, uint32_t group, bool directory = false) {
  platform::HostAccess access;
  access.exists = true;
  access.directory = directory;
  access.mode = mode;
  access.group = group;
  return access;
}

TEST(CheckAccess, AGroupReadsAndWritesAFileThroughItsGroupBitsOrThoseOfOthers) {
  struct Case {
    uint32_t mode;
    uint32_t group;
    bool allowed;
  };
  const Case cases[] = {
      {0660, kNodes, true},  {0664, kNodes, true}, {0640, kNodes, false},
      {0600, kNodes, false}, {0660, kOther, false}, {0666, kOther, true},
      {0606, kOther, true},  {0604, kOther, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ModeText(c.mode) + (c.group == kNodes ? " the nodes' group" : " another group"));
    EXPECT_EQ(GroupReadWriteProblem(Made(c.mode, c.group), kNodes).empty(), c.allowed);
  }
  EXPECT_EQ(GroupReadWriteProblem(Made(0640, kNodes), kNodes),
            "its mode 0640 does not let the group read and write it");
}

TEST(CheckAccess, AGroupMakesFilesInADirectoryItMayWriteAndSearch) {
  struct Case {
    uint32_t mode;
    uint32_t group;
    bool allowed;
  };
  const Case cases[] = {
      {02775, kNodes, true}, {0770, kNodes, true},  {0755, kNodes, false},
      {0760, kNodes, false}, {0775, kOther, false}, {01777, kOther, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ModeText(c.mode));
    EXPECT_EQ(GroupMakeFilesProblem(Made(c.mode, c.group, true), kNodes).empty(), c.allowed);
  }
}

// A file made now gets 0666 less the umask, and the directory's group
// where the directory is set-group-ID.
TEST(CheckAccess, AFileMadeNowIsOpenToTheGroupOnlyWithTheRightUmaskAndGroup) {
  struct Case {
    uint32_t umask;
    uint32_t dirMode;
    uint32_t ownGroup;
    bool open;
  };
  const Case cases[] = {
      {002, 02775, kOther, true},   // set-group-ID: the directory's group
      {002, 0775, kOther, false},   // the maker's own group
      {002, 0775, kNodes, true},
      {022, 02775, kNodes, false},  // 0644: the group cannot write
      {007, 02770, kOther, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("umask " + ModeText(c.umask) + ", directory " + ModeText(c.dirMode));
    platform::ProcessIdentity self;
    self.group = c.ownGroup;
    self.umask = c.umask;
    EXPECT_EQ(NewFileProblem(Made(c.dirMode, kNodes, true), self, kNodes).empty(), c.open);
  }
}

}  // namespace
