/*
 * Checks SetShareMode by reading back the process-wide OpenMode, under two DOS versions and with
 * selectors outside its table.
 */
#include "fileio/share_mode.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/testing.h"

namespace {

namespace pt = platform::testing;

TEST(SetShareMode, FollowsTheDosVersionAskedOnEveryCall) {
  struct Row {
    uint8_t selector;
    uint8_t dos3;
    uint8_t dos2;
  };
  const Row rows[] = {{0, 32, 0}, {1, 17, 1}, {2, 2, 2}, {3, 64, 0}, {4, 65, 1}};
  for (const Row& row : rows) {
    // Unset, the variable is expected to give DOS 3.30; 2.11 then switches to the plain modes
    // within the same process.
    pt::UnsetEnv("VORTAN_TEST_DOS_VERSION");
    SetShareMode(row.selector);
    EXPECT_EQ(OpenMode, row.dos3) << "selector " << int(row.selector) << " on DOS 3.30";
    pt::SetEnv("VORTAN_TEST_DOS_VERSION", "2.11");
    SetShareMode(row.selector);
    EXPECT_EQ(OpenMode, row.dos2) << "selector " << int(row.selector) << " on DOS 2.11";
  }
}

TEST(SetShareMode, SelectorOutsideTheTableLeavesOpenModeAlone) {
  // Starts from 64 rather than the initial 2, so a fall back to the default would show.
  SetShareMode(ShareReadDenyNone);
  for (const uint8_t selector : {5, 7, 255}) {
    SetShareMode(selector);
    EXPECT_EQ(OpenMode, 64);
  }
  SetShareMode(ShareReadWrite);
}

}  // namespace
