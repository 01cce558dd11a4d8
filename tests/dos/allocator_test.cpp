// The DOS build's allocator against a model: random allocations, resizes and frees over a
// small arena, every block's contents checked, no two blocks overlapping, a request
// refused only when no free block can hold it, and a freed arena whole again; and the
// blocks a load's requests look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "platform/dos/allocator.h"

namespace {

struct Held {
    uint8_t* data;
    std::size_t size;
    uint8_t fill;
};

constexpr std::size_t ARENA_BYTES = 16384;

void checkHeld(const std::vector<Held>& held, const uint8_t* begin, const uint8_t* end) {
    std::vector<std::pair<const uint8_t*, const uint8_t*>> spans;
    for (const Held& h : held) {
        ASSERT_GE(h.data, begin);
        ASSERT_LE(h.data + h.size, end);
        ASSERT_EQ(reinterpret_cast<uintptr_t>(h.data) % 4, 0u);
        const uint8_t* changed = std::find_if(h.data, h.data + h.size, [&h](uint8_t byte) { return byte != h.fill; });
        ASSERT_EQ(changed, h.data + h.size) << "block of " << h.size << " changed";
        spans.emplace_back(h.data, h.data + h.size);
    }
    std::sort(spans.begin(), spans.end());
    for (std::size_t i = 1; i < spans.size(); ++i) {
        ASSERT_LE(spans[i - 1].second, spans[i].first) << "two blocks overlap";
    }
}

TEST(DosAllocator, RandomSequencesKeepEveryBlockIntact) {
    alignas(4) static uint8_t memory[ARENA_BYTES];
    for (const unsigned seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE(seed);
        Arena arena;
        initArena(arena, memory, sizeof memory);
        std::mt19937 random(seed);
        std::vector<Held> held;
        int failures = 0;
        for (int step = 0; step < 2000; ++step) {
            const auto action = random() % 10;
            const std::size_t size = random() % 4 == 0 ? random() % 2000 : random() % 64;
            const auto fill = static_cast<uint8_t>(random());
            if (action < 5 || held.empty()) {
                auto* block = static_cast<uint8_t*>(arenaAllocate(arena, size));
                if (block == nullptr) {
                    ++failures;
                    ASSERT_LT(arenaLargestFree(arena), std::max<std::size_t>(size, 1)) << "refused with room";
                    continue;
                }
                std::memset(block, fill, size);
                held.push_back({block, size, fill});
            } else if (action < 7) {
                Held& h = held[random() % held.size()];
                auto* block = static_cast<uint8_t*>(arenaResize(arena, h.data, size));
                if (block == nullptr) {
                    ++failures;  // the old block stays as it was
                    ASSERT_LT(arenaLargestFree(arena), std::max<std::size_t>(size, 1)) << "refused with room";
                    continue;
                }
                const std::size_t kept = std::min(size, h.size);
                for (std::size_t i = 0; i < kept; ++i) {
                    ASSERT_EQ(block[i], h.fill) << "resize lost contents";
                }
                std::memset(block, fill, size);
                h = {block, size, fill};
            } else {
                const std::size_t at = random() % held.size();
                arenaFree(arena, held[at].data);
                held.erase(held.begin() + static_cast<std::ptrdiff_t>(at));
            }
            checkHeld(held, memory, memory + sizeof memory);
        }
        EXPECT_GT(failures, 0) << "the arena never filled up: the sequence tests too little";
        for (const Held& h : held) {
            arenaFree(arena, h.data);
        }
        EXPECT_EQ(arenaLargestFree(arena), sizeof memory - 4) << "freed blocks were not joined again";
    }
}

TEST(DosAllocator, AnExhaustedArenaAnswersNullAndKeepsTheOldBlockOnResize) {
    alignas(4) static uint8_t memory[256];
    Arena arena;
    initArena(arena, memory, sizeof memory);
    void* whole = arenaAllocate(arena, sizeof memory - 4);
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(arenaAllocate(arena, 1), nullptr);
    arenaFree(arena, whole);
    auto* small = static_cast<uint8_t*>(arenaAllocate(arena, 8));
    ASSERT_NE(small, nullptr);
    std::memset(small, 0x5A, 8);
    EXPECT_EQ(arenaResize(arena, small, 1000), nullptr);
    EXPECT_EQ(small[7], 0x5A);
    EXPECT_EQ(arenaAllocate(arena, static_cast<std::size_t>(-1)), nullptr);
    // Growing into the free space behind it keeps the block where it is.
    EXPECT_EQ(arenaResize(arena, small, 100), small);
    arenaFree(arena, nullptr);
}

// What a load asks: two file buffers and the record, then profile after profile, the
// table of slots growing by doubling beside them; each time it grows it moves and leaves
// its old block free below. A request looks at a few blocks, not at every block the load
// allocated before it, and the old blocks are filled before the free space on top.
TEST(DosAllocator, ALoadLooksAtFewBlocksAndRefillsTheTablesOldBlocks) {
    alignas(4) static uint8_t memory[65536];
    Arena arena;
    initArena(arena, memory, sizeof memory);
    const std::size_t visitsBefore = arenaVisits;
    ASSERT_NE(arenaAllocate(arena, 2312), nullptr);
    ASSERT_NE(arenaAllocate(arena, 2312), nullptr);
    ASSERT_NE(arenaAllocate(arena, 96), nullptr);
    std::size_t requests = 3;
    void* table = nullptr;
    std::size_t slots = 0;
    for (std::size_t profile = 0; profile < 700; ++profile) {
        if (profile == slots) {
            slots = slots == 0 ? 4 : slots * 2;
            table = arenaResize(arena, table, 6 * slots);
            ASSERT_NE(table, nullptr);
            ++requests;
        }
        ASSERT_NE(arenaAllocate(arena, 44), nullptr);
        ++requests;
    }
    const ArenaFigures figures = arenaFigures(arena);
    EXPECT_LE(arenaVisits - visitsBefore, 3 * requests);
    const std::size_t freeOnTop = sizeof memory - figures.usedEnd - 4;
    EXPECT_LT(figures.freeBytes - freeOnTop, 48u) << "the table's old blocks were left empty";
}

// What the memory figures of the benchmarks count: free blocks less their headers, joined
// where they meet, and the end of the last block in use.
TEST(DosAllocator, FiguresCountFreeBlocksAndTheEndOfTheLastUsedOne) {
    alignas(4) static uint8_t memory[256];
    Arena arena;
    initArena(arena, memory, sizeof memory);
    EXPECT_EQ(arenaFigures(arena).freeBytes, 252u);
    EXPECT_EQ(arenaFigures(arena).usedEnd, 0u);
    void* a = arenaAllocate(arena, 12);  // blocks of 16, 32 and 8 bytes
    void* b = arenaAllocate(arena, 28);
    void* c = arenaAllocate(arena, 4);
    ASSERT_TRUE(a != nullptr && b != nullptr && c != nullptr);
    arenaFree(arena, b);
    ArenaFigures figures = arenaFigures(arena);
    EXPECT_EQ(figures.freeBytes, 28u + 196u);
    EXPECT_EQ(figures.usedEnd, 56u);
    arenaFree(arena, c);
    figures = arenaFigures(arena);
    EXPECT_EQ(figures.freeBytes, 236u) << "the freed blocks and the rest were not joined";
    EXPECT_EQ(figures.usedEnd, 16u);
    EXPECT_EQ(arenaLargestFree(arena), 236u);
}

}  // namespace
