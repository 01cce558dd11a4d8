/*
 * Serves the program's heap requests and C++ new and delete from one shared arena. The heap
 * functions that allocate or resize ask heapRequestFails first, while operator new goes straight
 * to the arena and cannot be refused that way. startDosHeap must run before the first request;
 * dosStart calls it ahead of the static constructors, which may allocate.
 */
#include "platform/heap.h"

#include <cstring>
#include <new>

#include "platform/common/heapfailure.h"
#include "platform/dos/allocator.h"
#include "platform/dos/dosheap.h"

namespace {

Arena arena;

}  // namespace

void startDosHeap(void* memory, std::size_t size) { initArena(arena, memory, size); }

DosHeapFigures dosHeapFigures() {
    const ArenaFigures figures = arenaFigures(arena);
    return DosHeapFigures{static_cast<std::size_t>(arena.end - arena.begin), figures.freeBytes, arenaLargestFree(arena),
                          figures.usedEnd};
}

void* heapAllocate(std::size_t size) { return heapRequestFails() ? nullptr : arenaAllocate(arena, size); }

void* heapAllocateZeroed(std::size_t size) {
    // Going through heapAllocate makes this one request to heapRequestFails, not two.
    void* block = heapAllocate(size);
    if (block != nullptr) {
        std::memset(block, 0, size);
    }
    return block;
}

void* heapResize(void* block, std::size_t size) {
    // A refused request never reaches the arena, so the old block stays as it was and still
    // belongs to the caller.
    return heapRequestFails() ? nullptr : arenaResize(arena, block, size);
}

void heapFree(void* block) { arenaFree(arena, block); }

HeapUse heapUse() {
    // The size passes through heapSizeAnswered, whereas dosHeapFigures reports the arena's real
    // extent.
    return HeapUse{heapSizeAnswered(static_cast<std::size_t>(arena.end - arena.begin)), arenaBytesInUse(arena)};
}

std::size_t heapBlockBytes(std::size_t size) { return arenaBlockBytes(size); }

void failHeapRequestAt(unsigned n) { failNthHeapRequest(n); }

void pretendHeapSize(std::size_t size) { heapfailure::pretendedSize = size; }

// newTextFile passes this object to pick the nothrow form.
const std::nothrow_t std::nothrow{};

// What the C++ run time asks of the heap; nothing here throws, so every new is nothrow.
void* operator new(std::size_t size) { return arenaAllocate(arena, size); }
void* operator new[](std::size_t size) { return arenaAllocate(arena, size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return arenaAllocate(arena, size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return arenaAllocate(arena, size); }
void operator delete(void* block) noexcept { arenaFree(arena, block); }
void operator delete[](void* block) noexcept { arenaFree(arena, block); }
void operator delete(void* block, std::size_t) noexcept { arenaFree(arena, block); }
void operator delete[](void* block, std::size_t) noexcept { arenaFree(arena, block); }
