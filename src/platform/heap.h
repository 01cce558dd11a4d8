// The heap for the allocations whose failure the program reports (the configuration,
// the profile table, profiles, the screen buffer). Tests can make the n-th one fail.
#pragma once

#include <cstddef>

// Answers nullptr when memory is exhausted (or when a test asked for a failure).
void* heapAllocate(std::size_t size);
// Zero-filled allocation.
void* heapAllocateZeroed(std::size_t size);
// Keeps the contents up to the smaller size; on failure answers nullptr and the
// old block stays valid. A null block is an empty one.
void* heapResize(void* block, std::size_t size);
void heapFree(void* block);

// What the heap holds: its size (what it could hand out in all, bookkeeping included)
// and the bytes its blocks in use take now. A heap without a fixed size (the hosted
// builds') answers SIZE_MAX for its size and 0 for what it holds.
struct HeapUse {
    std::size_t size;
    std::size_t inUse;
};
HeapUse heapUse();
// The bytes a request of size bytes takes from the heap, its bookkeeping included.
std::size_t heapBlockBytes(std::size_t size);

// Test seam: the n-th heap request from now (1 = the next) fails; 0 turns this off.
void failHeapRequestAt(unsigned n);
// Test seam: heapUse answers this size (0: the heap's own again).
void pretendHeapSize(std::size_t size);
