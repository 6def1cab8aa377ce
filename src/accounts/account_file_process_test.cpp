// Several nodes changing accounts in one VORTAN.DAT at the same time, each
// a forked process, starting with no file at all: every accepted change
// takes effect once, and the file holds one whole record per caller.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "accounts/account_dir_fixture.h"
#include "accounts/account_file.h"
#include "cmdlog/command_line.h"

namespace {

constexpr int kNodes = 8;
constexpr int kMovesPerNode = 40;
constexpr char kShared[] = "SHARED CALLER";

std::string NodeName(int node) { return "NODE " + std::to_string(node); }

// The change the node makes to the shared account at move `i`.
int16_t SharedChange(int node, int i) { return static_cast<int16_t>((i % 3 == 2) ? -node : node + i); }

// Adjusts until the change is taken: a busy result changes nothing, so
// trying again is safe. Returns false on any other result.
bool AdjustUntilTaken(int16_t change, const std::string& name) {
  for (;;) {
    const uint16_t result = AdjustAccount(change, name);
    if (result == 0) return true;
    if (!AccountFileBusy(result)) return false;
    usleep(500);
  }
}

class AccountNodesTest : public AccountDirTest {};

TEST_F(AccountNodesTest, ConcurrentChangesAllTakeEffectOnce) {
  CommandLine = " /NOLOG";
  int gate[2];
  ASSERT_EQ(pipe(gate), 0);
  std::vector<pid_t> children;
  for (int node = 1; node <= kNodes; ++node) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(gate[1]);
      char byte;
      (void)!read(gate[0], &byte, 1);  // every node starts when the gate opens
      bool ok = true;
      for (int i = 0; i < kMovesPerNode && ok; ++i) {
        ok = AdjustUntilTaken(SharedChange(node, i), kShared) &&
             AdjustUntilTaken(1, NodeName(node));
      }
      _exit(ok ? 0 : 1);
    }
    children.push_back(pid);
  }
  close(gate[0]);
  close(gate[1]);
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }

  int64_t sharedSum = 0;
  for (int node = 1; node <= kNodes; ++node) {
    for (int i = 0; i < kMovesPerNode; ++i) sharedSum += SharedChange(node, i);
  }
  std::map<std::string, int> seen;
  std::map<std::string, int32_t> balance;
  for (const AccountRecord& r : ReadAccounts()) {
    ++seen[r.Name];
    balance[r.Name] = r.Balance;
  }
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(kNodes + 1));
  for (const auto& [name, count] : seen) EXPECT_EQ(count, 1) << name;
  EXPECT_EQ(balance[kShared], sharedSum);
  for (int node = 1; node <= kNodes; ++node) EXPECT_EQ(balance[NodeName(node)], kMovesPerNode);
}

}  // namespace
