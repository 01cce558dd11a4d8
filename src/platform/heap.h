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

// Test seam: the n-th heap request from now (1 = the next) fails; 0 turns this off.
void failHeapRequestAt(unsigned n);
