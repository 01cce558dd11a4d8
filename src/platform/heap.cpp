/*
 * Passes memory requests to the C heap, but first counts each allocation and resize so that a test
 * can make a chosen one answer nullptr. Frees are not counted.
 */
#include "platform/heap.h"

#include <cstdlib>

namespace {

unsigned requestCount = 0;
unsigned failingRequest = 0;  // absolute request number that fails, 0 = none

bool thisRequestFails() {
    ++requestCount;
    if (failingRequest != 0 && requestCount == failingRequest) {
        failingRequest = 0;
        return true;
    }
    return false;
}

}  // namespace

void* heapAllocate(std::size_t size) {
    if (thisRequestFails()) {
        return nullptr;
    }
    // malloc(0) may answer nullptr, which a caller would take for exhausted memory.
    return std::malloc(size == 0 ? 1 : size);
}

void* heapAllocateZeroed(std::size_t size) {
    if (thisRequestFails()) {
        return nullptr;
    }
    return std::calloc(1, size == 0 ? 1 : size);
}

void* heapResize(void* block, std::size_t size) {
    if (thisRequestFails()) {
        return nullptr;
    }
    return std::realloc(block, size == 0 ? 1 : size);
}

void heapFree(void* block) { std::free(block); }

// Turns n into an absolute number: after 5 requests, n = 2 makes the 7th fail, once.
void failHeapRequestAt(unsigned n) { failingRequest = n == 0 ? 0 : requestCount + n; }
