#include "platform/dos/allocator.h"

#include <cstring>

namespace {

constexpr std::size_t HEADER = 4;
constexpr uint32_t USED = 1;
constexpr std::size_t GRAIN = 4;

// A header is one move of four bytes: the builtin, as the freestanding DOS build would
// otherwise call memcpy for it, and every search of the heap reads headers.
uint32_t headerOf(const uint8_t* block) {
    uint32_t header = 0;
    __builtin_memcpy(&header, block, sizeof header);
    return header;
}

void setHeader(uint8_t* block, uint32_t size, bool used) {
    const uint32_t header = size | (used ? USED : 0);
    __builtin_memcpy(block, &header, sizeof header);
}

std::size_t sizeOf(const uint8_t* block) { return headerOf(block) & ~uint32_t{GRAIN - 1}; }
bool isUsed(const uint8_t* block) { return (headerOf(block) & USED) != 0; }

// The whole block, header included, for a request of size bytes; 0 when too large.
std::size_t blockBytes(std::size_t size) {
    if (size > (static_cast<std::size_t>(-1) >> 1)) {
        return 0;
    }
    const std::size_t wanted = size == 0 ? 1 : size;
    return (wanted + HEADER + GRAIN - 1) & ~(GRAIN - 1);
}

// Joins the free blocks that follow a free block into it. The rover, when one of them
// held it, moves to the joined block's start.
void joinFollowing(Arena& arena, uint8_t* block) {
    std::size_t size = sizeOf(block);
    for (uint8_t* next = block + size; next < arena.end && !isUsed(next); next = block + size) {
        size += sizeOf(next);
    }
    setHeader(block, static_cast<uint32_t>(size), false);
    if (arena.rover > block && arena.rover < block + size) {
        arena.rover = block;
    }
}

// Marks the first bytes of a block in use and gives the rest back as a free block.
void takeFront(uint8_t* block, std::size_t bytes) {
    const std::size_t size = sizeOf(block);
    if (size - bytes >= HEADER + GRAIN) {
        setHeader(block, static_cast<uint32_t>(bytes), true);
        setHeader(block + bytes, static_cast<uint32_t>(size - bytes), false);
    } else {
        setHeader(block, static_cast<uint32_t>(size), true);
    }
}

}  // namespace

void initArena(Arena& arena, void* memory, std::size_t size) {
    arena.begin = static_cast<uint8_t*>(memory);
    arena.end = arena.begin + (size & ~(GRAIN - 1));
    arena.rover = arena.begin;
    if (arena.end > arena.begin) {
        setHeader(arena.begin, static_cast<uint32_t>(arena.end - arena.begin), false);
    }
}

namespace {

// The first free block from from on, up to the block that holds or ends at limit, that
// can take bytes: taken, and the rover left behind it.
void* takeFirstFit(Arena& arena, uint8_t* from, const uint8_t* limit, std::size_t bytes) {
    for (uint8_t* block = from; block < limit; block += sizeOf(block)) {
#ifdef PELNOCFG_COUNT_HEAP_VISITS
        ++arenaVisits;
#endif
        if (isUsed(block)) {
            continue;
        }
        joinFollowing(arena, block);
        if (sizeOf(block) >= bytes) {
            takeFront(block, bytes);
            arena.rover = block + sizeOf(block);
            return block + HEADER;
        }
    }
    return nullptr;
}

}  // namespace

void* arenaAllocate(Arena& arena, std::size_t size) {
    const std::size_t bytes = blockBytes(size);
    if (bytes == 0) {
        return nullptr;
    }
    // From the rover to the end, then from the start round to the rover: a free run that
    // holds the rover is joined whole on the second way, so every free block is looked
    // at with its free neighbours.
    uint8_t* const rover = arena.rover;
    void* taken = takeFirstFit(arena, rover, arena.end, bytes);
    if (taken == nullptr) {
        taken = takeFirstFit(arena, arena.begin, rover, bytes);
    }
    return taken;
}

void arenaFree(Arena& arena, void* pointer) {
    if (pointer == nullptr) {
        return;
    }
    uint8_t* block = static_cast<uint8_t*>(pointer) - HEADER;
    setHeader(block, static_cast<uint32_t>(sizeOf(block)), false);
    if (block < arena.rover) {
        arena.rover = block;
    }
}

void* arenaResize(Arena& arena, void* pointer, std::size_t size) {
    if (pointer == nullptr) {
        return arenaAllocate(arena, size);
    }
    const std::size_t bytes = blockBytes(size);
    if (bytes == 0) {
        return nullptr;
    }
    uint8_t* block = static_cast<uint8_t*>(pointer) - HEADER;
    const std::size_t oldSize = sizeOf(block);
    // In place: the block itself and any free blocks right after it.
    std::size_t room = oldSize;
    for (uint8_t* next = block + room; next < arena.end && !isUsed(next); next = block + room) {
        room += sizeOf(next);
    }
    if (room >= bytes) {
        setHeader(block, static_cast<uint32_t>(room), true);
        takeFront(block, bytes);
        // The rover stays on a block's start, and drops back to what a shrinking block
        // gave back below it.
        uint8_t* const rest = block + sizeOf(block);
        const bool roverSwallowed = arena.rover > block && arena.rover < block + room;
        if (roverSwallowed || (rest < arena.end && !isUsed(rest) && rest < arena.rover)) {
            arena.rover = rest;
        }
        return pointer;
    }
    void* moved = arenaAllocate(arena, size);
    if (moved == nullptr) {
        return nullptr;
    }
    std::memcpy(moved, pointer, oldSize - HEADER);
    arenaFree(arena, pointer);
    return moved;
}

std::size_t arenaBlockBytes(std::size_t size) { return blockBytes(size); }

std::size_t arenaBytesInUse(Arena& arena) {
    std::size_t inUse = 0;
    for (const uint8_t* block = arena.begin; block < arena.end; block += sizeOf(block)) {
        if (isUsed(block)) {
            inUse += sizeOf(block);
        }
    }
    return inUse;
}

std::size_t arenaLargestFree(Arena& arena) {
    std::size_t largest = 0;
    for (uint8_t* block = arena.begin; block < arena.end; block += sizeOf(block)) {
        if (!isUsed(block)) {
            joinFollowing(arena, block);
            if (sizeOf(block) - HEADER > largest) {
                largest = sizeOf(block) - HEADER;
            }
        }
    }
    return largest;
}

ArenaFigures arenaFigures(Arena& arena) {
    ArenaFigures figures{0, 0};
    for (uint8_t* block = arena.begin; block < arena.end; block += sizeOf(block)) {
        if (isUsed(block)) {
            figures.usedEnd = static_cast<std::size_t>(block + sizeOf(block) - arena.begin);
        } else {
            joinFollowing(arena, block);
            figures.freeBytes += sizeOf(block) - HEADER;
        }
    }
    return figures;
}
