// Several nodes changing accounts in one VORTAN.DAT at the same time, each
// a forked process, starting with no file at all: every accepted change
// takes effect once, and the file holds one whole record per caller. And
// one caller on several nodes withdrawing the same minutes at once: one
// node gets them.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "accounts/account_dir_test_fixture.h"
#include "accounts/account_file.h"
#include "cmdlog/command_line.h"
#include "support/child_process.h"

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
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
}

class AccountNodesTest : public AccountDirTest {};

TEST_F(AccountNodesTest, ConcurrentChangesAllTakeEffectOnce) {
  CommandLine = " /NOLOG";
  // Every node starts its moves at the same moment.
  const std::vector<ChildEnd> nodes = RunAtOnce(kNodes, [](int index, int out) {
    const int node = index + 1;
    bool ok = true;
    for (int i = 0; i < kMovesPerNode && ok; ++i) {
      ok = AdjustUntilTaken(SharedChange(node, i), kShared) && AdjustUntilTaken(1, NodeName(node));
    }
    WriteAll(out, ok ? "ok" : "failed");
  });
  for (const ChildEnd& end : nodes) {
    EXPECT_TRUE(end.exited && end.exitCode == 0);
    EXPECT_EQ(end.output, "ok");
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

// Each round, every node withdraws the whole balance at the same moment;
// whatever order the updates meet the file in, one takes the minutes and
// the others find them gone.
TEST_F(AccountNodesTest, TheSameMinutesWithdrawnOnManyNodesAtOnceGoOnce) {
  CommandLine = " /NOLOG";
  constexpr int kWithdrawingNodes = 4;
  constexpr int kRounds = 10;
  constexpr int16_t kBanked = 30;
  for (int round = 0; round < kRounds; ++round) {
    WriteAccounts({FixedTimeAccount("OTHER", 7), FixedTimeAccount(kShared, kBanked)});
    const std::vector<ChildEnd> nodes = RunAtOnce(kWithdrawingNodes, [](int, int out) {
      for (;;) {
        int32_t stored = -1;
        const uint16_t result = AdjustAccount(-kBanked, kShared, &stored);
        if (AccountFileBusy(result)) {
          std::this_thread::sleep_for(std::chrono::microseconds(500));
          continue;
        }
        if (result == 0) WriteAll(out, "took");
        else if (result == kStoredBalanceTooLow && stored == 0) WriteAll(out, "found none");
        else WriteAll(out, "result " + std::to_string(result) + " " + std::to_string(stored));
        return;
      }
    });
    int took = 0;
    for (const ChildEnd& end : nodes) {
      EXPECT_TRUE(end.exited && end.exitCode == 0);
      if (end.output == "took") ++took;
      else EXPECT_EQ(end.output, "found none") << "round " << round;
    }
    EXPECT_EQ(took, 1) << "round " << round;
    const std::vector<AccountRecord> records = ReadAccounts();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].Balance, 7);
    EXPECT_EQ(records[1].Balance, 0) << "round " << round;
  }
}

}  // namespace
