// The heap of the DOS build: the memory between the .bss and the stack, handed out by
// the arena allocator behind heapAllocate and operator new.
#pragma once

#include <cstddef>
#include <cstdint>

void startDosHeap(void* memory, std::size_t size);
