// The heap: allocations draw down a budget and frees give it back, so that
// the largest free block is what the program may still take, as on a PC
// with its 640 KB. The budget is 640,000 bytes unless VORTAN_TEST_HEAP
// gives another figure (in bytes, decimal digits only; any other value is
// ignored). The variable is read at the first heap call. There is no
// fragmentation: the largest free block is the whole of what remains.
#pragma once

#include <cstdint>

namespace platform {

// A block of `bytes`, or nullptr when the budget lacks it (or the host has
// no memory left); nothing is drawn then. A request of 0 bytes gives
// nullptr and draws nothing.
void* HeapAllocate(uint32_t bytes);
// Gives a block back; `bytes` is the size it was taken with. A nullptr
// block is ignored.
void HeapFree(void* block, uint32_t bytes);
// The largest block HeapAllocate would give now.
uint32_t LargestFreeBlock();

}  // namespace platform
