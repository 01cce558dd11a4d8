#include "config/nameindex.h"

#include <cstring>

namespace {

// A name of at most eight characters as one word: its bytes up to the terminator, zero
// after it.
uint64_t nameWord(const char* name, std::size_t length) {
    static_assert(PROFILE_NAME_MAX == sizeof(uint64_t));
    unsigned char bytes[sizeof(uint64_t)] = {};
    std::memcpy(bytes, name, length);
    uint64_t word = 0;
    __builtin_memcpy(&word, bytes, sizeof word);  // one move, also where memcpy is no builtin
    return word;
}

NameTag tagOf(uint64_t word) { return static_cast<NameTag>((word * 0x9E3779B97F4A7C15ULL) >> 48U); }

// Eight tags to a vector (GCC's and Clang's vector types: SSE2 on x86-64, plain words
// elsewhere), four vectors to a block.
using TagVector = NameTag __attribute__((vector_size(16)));
using TagMatches = int16_t __attribute__((vector_size(16)));
constexpr uint32_t PER_VECTOR = sizeof(TagVector) / sizeof(NameTag);
constexpr uint32_t BLOCK = 4 * PER_VECTOR;

// Whether some tag of the BLOCK tags at tags equals the one spread over every lane.
bool blockAgrees(const NameTag* tags, TagVector spread) {
    TagMatches agree{};
    for (uint32_t at = 0; at < BLOCK; at += PER_VECTOR) {
        TagVector group;
        std::memcpy(&group, tags + at, sizeof group);
        agree |= group == spread;
    }
    uint64_t halves[2];
    std::memcpy(halves, &agree, sizeof halves);
    return (halves[0] | halves[1]) != 0;
}

}  // namespace

NameTag nameTag(const char* name, std::size_t length) { return tagOf(nameWord(name, length)); }

WantedName wantedName(const char* name, std::size_t length) {
    unsigned char maskBytes[sizeof(uint64_t)] = {};
    std::memset(maskBytes, 0xFF, length < sizeof maskBytes ? length + 1 : sizeof maskBytes);
    uint64_t mask = 0;
    std::memcpy(&mask, maskBytes, sizeof mask);
    const uint64_t word = nameWord(name, length);
    return WantedName{tagOf(word), word, mask, length == PROFILE_NAME_MAX};
}

// The stored name's first eight bytes as one word, what follows its terminator masked off.
bool nameEquals(const char* field, const WantedName& wanted) {
    uint64_t stored = 0;
    __builtin_memcpy(&stored, field, sizeof stored);
    return (stored & wanted.mask) == wanted.word && (!wanted.fullLength || field[PROFILE_NAME_MAX] == '\0');
}

uint32_t nextTagMatch(const NameTag* tags, uint32_t from, uint32_t count, NameTag tag) {
    TagVector spread;
    for (uint32_t lane = 0; lane < PER_VECTOR; ++lane) {
        spread[lane] = tag;
    }
    // Whole blocks are passed over until one in which some tag agrees; that one and the
    // tail are looked at tag by tag.
    uint32_t at = from;
    while (at + BLOCK <= count && !blockAgrees(tags + at, spread)) {
        at += BLOCK;
    }
    for (; at < count; ++at) {
        if (tags[at] == tag) {
            return at;
        }
    }
    return count;
}
