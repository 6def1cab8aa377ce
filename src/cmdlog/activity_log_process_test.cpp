// Two nodes logging to one log at the same time: every line arrives whole,
// in the log, none in the fallback.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "cmdlog/activity_log.h"
#include "cmdlog/command_line.h"
#include "platform/testing.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

namespace {

// With one-digit and two-digit numbers a line takes 124 or 125 bytes, so a node writes 10 x 124 +
// 30 x 125 = 4990 bytes and the log must end at 9980.
constexpr int kLinesPerNode = 40;

class ActivityLogProcesses : public TempDirTest {};

TEST_F(ActivityLogProcesses, TwoNodesAppendingAtOnceLoseNothing) {
  MakeDirectory("c");
  MapDriveC("c");
  CommandLine = " /LOG=\"" + Path("CALLERS.TMP") + "\"";
  SetUpLog();
  // The lambda never calls SetUpLog, so both nodes depend on CommandLine and LogPath having been
  // set above, before they start.
  const std::vector<ChildEnd> nodes = RunAtOnce(2, [](int node, int) {
    platform::testing::UseRealPlatform();  // real pauses between retries
    for (int i = 0; i < kLinesPerNode; ++i) {
      LogLine("node " + std::to_string(node) + " line " + std::to_string(i) + " " +
              std::string(100, static_cast<char>('a' + node)));
    }
  });
  for (const ChildEnd& node : nodes) EXPECT_TRUE(node.exited && node.exitCode == 0);
  const std::string contents = Read("CALLERS.TMP");
  std::size_t expectedSize = 0;
  for (int node = 0; node < 2; ++node) {
    for (int i = 0; i < kLinesPerNode; ++i) {
      const std::string line = std::string(8, ' ') + "node " + std::to_string(node) + " line " +
                               std::to_string(i) + " " +
                               std::string(100, static_cast<char>('a' + node)) + "\r\n";
      EXPECT_NE(contents.find(line), std::string::npos) << "node " << node << " line " << i;
      expectedSize += line.size();
    }
  }
  EXPECT_EQ(contents.size(), expectedSize) << "nothing else, nothing torn";
  EXPECT_FALSE(Exists("c/PRIVATE.LOG"));
}

}  // namespace
