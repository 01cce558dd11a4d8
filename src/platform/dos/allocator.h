// The DOS build's allocator over one arena of memory, blocks laid end to end, each with
// a four-byte header holding its size and whether it is in use. A search starts at the
// rover, goes to the arena's end and then round from its start back to the rover, so a
// request fails only when no free block anywhere can hold it. The rover stands just
// behind the block the last search took, or at a block freed below that since: a load
// that allocates block after block does not walk again the blocks it allocated before,
// and a block freed low down is filled first. A free block too small for the requests
// is passed once, not at every request. Free blocks next to each other are joined when
// a search passes them. Plain C++, so it is tested on the build machine against a model.
#pragma once

#include <cstddef>
#include <cstdint>

struct Arena {
    uint8_t* begin;
    uint8_t* end;
    uint8_t* rover;  // the block the next search starts at (end: from the start)
};

#ifdef PELNOCFG_COUNT_HEAP_VISITS
// The blocks the searches of every arena have looked at: counted only where the build asks
// for it (the benchmark tool and the tests), never in the program itself.
inline std::size_t arenaVisits = 0;
#endif

// Takes [memory, memory + size) as the arena; memory must be 4-byte aligned.
void initArena(Arena& arena, void* memory, std::size_t size);

// A block of at least size bytes, 4-byte aligned, or nullptr when there is no room.
void* arenaAllocate(Arena& arena, std::size_t size);
// nullptr is ignored.
void arenaFree(Arena& arena, void* block);
// Keeps the contents up to the smaller size, in place where it can; nullptr (the old
// block kept) when there is no room. A null block is an empty one.
void* arenaResize(Arena& arena, void* block, std::size_t size);

// The bytes a request of size bytes takes in the arena, its header included; 0 when no
// arena could hold it.
std::size_t arenaBlockBytes(std::size_t size);
// The bytes the blocks in use take, their headers included.
std::size_t arenaBytesInUse(Arena& arena);

// Bytes that can be handed out in the largest free block (for tests and the start-up).
std::size_t arenaLargestFree(Arena& arena);

// How the arena is used: the bytes that could be handed out if every free block were
// taken whole (each less its header), and where the last block in use ends, from the
// arena's start (0 when none is). For the memory figures of the benchmarks.
struct ArenaFigures {
    std::size_t freeBytes;
    std::size_t usedEnd;
};
ArenaFigures arenaFigures(Arena& arena);
