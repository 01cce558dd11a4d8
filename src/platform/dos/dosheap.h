// The heap of the DOS build: the memory between the .bss and the stack, handed out by
// the arena allocator behind heapAllocate and operator new.
#pragma once

#include <cstddef>
#include <cstdint>

void startDosHeap(void* memory, std::size_t size);

// The heap's size, what is free in it and where its last block in use ends (see
// arenaFigures): for the benchmarks.
struct DosHeapFigures {
    std::size_t size;
    std::size_t freeBytes;
    std::size_t largestFree;
    std::size_t usedEnd;
};
DosHeapFigures dosHeapFigures();
