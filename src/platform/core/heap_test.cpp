/*
 * Checks what allocations draw from the heap budget, what frees give back, and where the starting
 * figure comes from. The cases read the balance through LargestFreeBlock, which reports the whole
 * remainder. HeapFree has to be told the size that was allocated, since the budget is reckoned
 * from that figure.
 */
#include "platform/heap.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/testing.h"

namespace platform {
namespace {

TEST(Heap, DefaultBudgetIs640000) { EXPECT_EQ(LargestFreeBlock(), 640'000u); }

TEST(Heap, AllocationsDrawDownAndFreesGiveBack) {
  testing::SetHeapBudget(10'000);
  void* rx = HeapAllocate(4'096);
  ASSERT_NE(rx, nullptr);
  std::memset(rx, 0xA5, 4'096);  // the whole block is usable
  EXPECT_EQ(LargestFreeBlock(), 5'904u);
  // One byte more than the 10,000 - 4,096 = 5,904 left.
  EXPECT_EQ(HeapAllocate(5'905), nullptr);  // a refusal draws nothing
  EXPECT_EQ(LargestFreeBlock(), 5'904u);
  void* tx = HeapAllocate(5'904);
  ASSERT_NE(tx, nullptr);
  EXPECT_EQ(LargestFreeBlock(), 0u);
  EXPECT_EQ(HeapAllocate(1), nullptr);
  HeapFree(rx, 4'096);
  EXPECT_EQ(LargestFreeBlock(), 4'096u);
  HeapFree(tx, 5'904);
  HeapFree(nullptr, 100);  // nothing to give back
  EXPECT_EQ(LargestFreeBlock(), 10'000u);
  EXPECT_EQ(HeapAllocate(0), nullptr);
  EXPECT_EQ(LargestFreeBlock(), 10'000u);
}

TEST(Heap, BudgetSetBelowWhatIsDrawnLeavesNothing) {
  void* block = HeapAllocate(1'000);
  ASSERT_NE(block, nullptr);
  testing::SetHeapBudget(500);
  // 500 - 1,000 would wrap around in unsigned arithmetic, so the remainder is held at zero.
  EXPECT_EQ(LargestFreeBlock(), 0u);
  HeapFree(block, 1'000);
  EXPECT_EQ(LargestFreeBlock(), 500u);
}

TEST(Heap, TestHeapVariableSetsTheBudget) {
  struct Case {
    const char* value;
    uint32_t budget;
  };
  const Case cases[] = {
      {"1000", 1'000},
      {"0", 0},
      {"4294967295", 4'294'967'295u},
      {"4294967296", 640'000},  // too large: ignored
      {"12k", 640'000},
      {" 100", 640'000},
      {"", 640'000},
      {"-5", 640'000},
  };
  for (const Case& c : cases) {
    // The budget is fixed at the first heap call, so it must be dropped before the next value can
    // be read.
    testing::Reset();
    testing::SetEnv("VORTAN_TEST_HEAP", c.value);
    EXPECT_EQ(LargestFreeBlock(), c.budget) << '"' << c.value << '"';
  }
}

TEST(Heap, ResetGivesTheDefaultBudgetBack) {
  testing::SetHeapBudget(1);
  testing::Reset();
  EXPECT_EQ(LargestFreeBlock(), 640'000u);
}

}  // namespace
}  // namespace platform
