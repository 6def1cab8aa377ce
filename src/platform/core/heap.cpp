// The heap budget: blocks come from the host's allocator, and the budget
// counts what the program has drawn, as the 640 KB of a PC limited it.
#include "platform/heap.h"

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/environment.h"
#include "platform/internal.h"
#include "platform/testing.h"

namespace platform {

namespace {

constexpr uint32_t kDefaultBudget = 640'000;

std::optional<uint32_t> Budget;  // set at the first heap call
uint32_t Drawn = 0;

// VORTAN_TEST_HEAP when it is a plain decimal figure that fits.
std::optional<uint32_t> BudgetFromEnvironment() {
  const std::string text = GetEnv("VORTAN_TEST_HEAP");
  if (text.empty() || text.size() > 10) return std::nullopt;
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  if (value > UINT32_MAX) return std::nullopt;
  return static_cast<uint32_t>(value);
}

uint32_t Remaining() {
  if (!Budget) Budget = BudgetFromEnvironment().value_or(kDefaultBudget);
  return *Budget > Drawn ? *Budget - Drawn : 0;
}

}  // namespace

void* HeapAllocate(uint32_t bytes) {
  if (bytes == 0 || bytes > Remaining()) return nullptr;
  void* block = std::malloc(bytes);
  if (block == nullptr) return nullptr;
  Drawn += bytes;
  return block;
}

void HeapFree(void* block, uint32_t bytes) {
  if (block == nullptr) return;
  std::free(block);
  Drawn = bytes < Drawn ? Drawn - bytes : 0;
}

uint32_t LargestFreeBlock() { return Remaining(); }

namespace internal {

void ResetHeap() {
  Budget.reset();
  Drawn = 0;
}

}  // namespace internal

namespace testing {

void SetHeapBudget(uint32_t bytes) { Budget = bytes; }

}  // namespace testing

}  // namespace platform
