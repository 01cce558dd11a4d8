// The DOS program's tables beside its code: com.ld puts them in the code segment, at
// offsets that CS addresses, so each copy runs with DS on CS for the moment it takes (the
// interrupt handlers never rely on DS).
#include "platform/codetable.h"

#include <cstdint>

void readCodeTable(void* to, const void* from, std::size_t bytes) {
    uint32_t source = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(from));
    uint32_t target = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(to));
    uint32_t count = bytes;
    asm volatile("pushw %%ds\n\tpushw %%cs\n\tpopw %%ds\n\tcld\n\trep movsb\n\tpopw %%ds"
                 : "+S"(source), "+D"(target), "+c"(count)
                 :
                 : "memory");
}
