// The heap's test seam, the same for every platform's heap: a test asks for the n-th
// request from now to fail (failHeapRequestAt in heap.h), and each allocation or resize
// asks here whether it is that one.
#pragma once

#include <cstddef>

namespace heapfailure {

inline unsigned requestCount = 0;
inline unsigned failingRequest = 0;    // absolute request number that fails, 0 = none
inline std::size_t pretendedSize = 0;  // the size heapUse answers, 0 = the heap's own

}  // namespace heapfailure

// Counts one request and answers whether it is the one a test asked to fail.
inline bool heapRequestFails() {
    ++heapfailure::requestCount;
    if (heapfailure::failingRequest != 0 && heapfailure::requestCount == heapfailure::failingRequest) {
        heapfailure::failingRequest = 0;
        return true;
    }
    return false;
}

// The size a test asked heapUse to answer, or the heap's own.
inline std::size_t heapSizeAnswered(std::size_t own) {
    return heapfailure::pretendedSize != 0 ? heapfailure::pretendedSize : own;
}

// The n-th request from now (1 = the next) fails; 0 turns this off.
inline void failNthHeapRequest(unsigned n) { heapfailure::failingRequest = n == 0 ? 0 : heapfailure::requestCount + n; }
