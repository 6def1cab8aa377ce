// Two nodes appending their first lines to a log that is not there yet.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fileio/shared_text.h"
#include "support/child_process.h"
#include "support/temp_dir.h"
#include "util/io_result.h"

namespace {

class SharedTextProcesses : public TempDirTest {};

TEST_F(SharedTextProcesses, TwoFirstAppendsNeverEmptyEachOther) {
  for (int round = 0; round < 40; ++round) {
    const std::string name = "R" + std::to_string(round) + ".LOG";
    const std::string log = Path(name);
    // Each node tells whether its append opened the log: 'w' wrote, 'b' busy.
    const std::vector<ChildEnd> nodes = RunAtOnce(2, [&](int node, int out) {
      SharedText f;
      AssignSharedText(f, log);
      AppendText(f);
      const uint16_t rc = TakeIOResult();
      if (rc == 0) {
        WriteTextLine(f, "node " + std::to_string(node));
        CloseText(f);
      }
      WriteAll(out, rc == 0 ? "w" : "b");
    });
    bool wrote[2] = {false, false};
    for (int node = 0; node < 2; ++node) {
      ASSERT_EQ(nodes[node].output.size(), 1u) << "round " << round << ": node " << node;
      wrote[node] = nodes[node].output == "w";
    }
    const std::string contents = Read(name);
    for (int node = 0; node < 2; ++node) {
      if (wrote[node]) {
        EXPECT_NE(contents.find("node " + std::to_string(node) + "\r\n"), std::string::npos)
            << "round " << round << ": node " << node << "'s line was lost";
      }
    }
  }
}

}  // namespace
