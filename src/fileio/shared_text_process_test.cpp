// Two nodes appending their first lines to a log that is not there yet.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "fileio/shared_text.h"
#include "util/io_result.h"

namespace {

namespace fs = std::filesystem;

TEST(SharedTextProcesses, TwoFirstAppendsNeverEmptyEachOther) {
  char pattern[] = "/tmp/vortan-race-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const fs::path dir = pattern;
  for (int round = 0; round < 40; ++round) {
    const std::string log = (dir / ("R" + std::to_string(round) + ".LOG")).string();
    int start[2];
    int results[2];
    ASSERT_EQ(pipe(start), 0);
    ASSERT_EQ(pipe(results), 0);
    pid_t children[2];
    for (int node = 0; node < 2; ++node) {
      children[node] = fork();
      if (children[node] == 0) {
        char go = 0;
        (void)!read(start[0], &go, 1);
        SharedText f;
        AssignSharedText(f, log);
        AppendText(f);
        const uint16_t rc = TakeIOResult();
        if (rc == 0) {
          WriteTextLine(f, "node " + std::to_string(node));
          CloseText(f);
        }
        const char answer[2] = {static_cast<char>('0' + node), rc == 0 ? 'w' : 'b'};
        (void)!write(results[1], answer, 2);
        _exit(0);
      }
    }
    ASSERT_EQ(write(start[1], "gg", 2), 2);
    bool wrote[2] = {false, false};
    for (int i = 0; i < 2; ++i) {
      char answer[2];
      ASSERT_EQ(read(results[0], answer, 2), 2);
      wrote[answer[0] - '0'] = answer[1] == 'w';
    }
    for (pid_t child : children) waitpid(child, nullptr, 0);
    for (int fd : {start[0], start[1], results[0], results[1]}) close(fd);
    std::ifstream in(log, std::ios::binary);
    std::ostringstream contents;
    contents << in.rdbuf();
    for (int node = 0; node < 2; ++node) {
      if (wrote[node]) {
        EXPECT_NE(contents.str().find("node " + std::to_string(node) + "\r\n"), std::string::npos)
            << "round " << round << ": node " << node << "'s line was lost";
      }
    }
  }
  fs::remove_all(dir);
}

}  // namespace
