// Two nodes logging to one log at the same time: every line arrives whole,
// in the log, none in the fallback.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "cmdlog/activity_log.h"
#include "cmdlog/command_line.h"
#include "platform/internal.h"
#include "platform/testing.h"

namespace {

namespace fs = std::filesystem;
namespace pt = platform::testing;

constexpr int kLinesPerNode = 40;

TEST(ActivityLogProcesses, TwoNodesAppendingAtOnceLoseNothing) {
  char pattern[] = "/tmp/vortan-lograce-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const fs::path dir = pattern;
  fs::create_directories(dir / "c");
  pt::SetEnv("VORTAN_DRIVE_C", (dir / "c").string());
  const std::string log = (dir / "CALLERS.TMP").string();
  CommandLine = " /LOG=\"" + log + "\"";
  SetUpLog();
  int start[2];
  ASSERT_EQ(pipe(start), 0);
  pid_t nodes[2];
  for (int node = 0; node < 2; ++node) {
    nodes[node] = fork();
    if (nodes[node] == 0) {
      platform::internal::UseRealPlatform();  // real pauses between retries
      char go = 0;
      (void)!read(start[0], &go, 1);
      for (int i = 0; i < kLinesPerNode; ++i) {
        LogLine("node " + std::to_string(node) + " line " + std::to_string(i) + " " +
                std::string(100, static_cast<char>('a' + node)));
      }
      _exit(0);
    }
  }
  ASSERT_EQ(write(start[1], "gg", 2), 2);
  for (pid_t node : nodes) {
    int status = 0;
    waitpid(node, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  close(start[0]);
  close(start[1]);
  std::ifstream in(log, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  const std::string contents = text.str();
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
  EXPECT_FALSE(fs::exists(dir / "c" / "PRIVATE.LOG"));
  fs::remove_all(dir);
}

}  // namespace
