/*
 * Serves the heap interface from the C library; allocations and resizes first ask
 * heapRequestFails, so a test can force a nullptr.
 */
#include "platform/heap.h"

#include <cstdint>
#include <cstdlib>

#include "platform/common/heapfailure.h"

void* heapAllocate(std::size_t size) {
    if (heapRequestFails()) {
        return nullptr;
    }
    return std::malloc(size == 0 ? 1 : size);
}

void* heapAllocateZeroed(std::size_t size) {
    if (heapRequestFails()) {
        return nullptr;
    }
    return std::calloc(1, size == 0 ? 1 : size);
}

void* heapResize(void* block, std::size_t size) {
    if (heapRequestFails()) {
        return nullptr;
    }
    // realloc to 0 bytes may free the block and answer nullptr, which would look like a failure
    // that left the old block valid.
    return std::realloc(block, size == 0 ? 1 : size);
}

void heapFree(void* block) { std::free(block); }

HeapUse heapUse() { return HeapUse{heapSizeAnswered(SIZE_MAX), 0}; }

std::size_t heapBlockBytes(std::size_t size) { return size; }

void failHeapRequestAt(unsigned n) { failNthHeapRequest(n); }

void pretendHeapSize(std::size_t size) { heapfailure::pretendedSize = size; }
