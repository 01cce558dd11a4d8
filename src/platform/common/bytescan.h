// Looking at eight bytes at a time: marks for the bytes of a word that equal a value or
// lie below one, and the positions of the first and last mark in memory order. The
// text file's line reads and the reader's line splitting run on these.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

inline constexpr uint64_t EVERY_BYTE = ~uint64_t{0} / 0xFF;  // 0x0101...01
inline constexpr uint64_t HIGH_BITS = EVERY_BYTE * 0x80;
inline constexpr uint64_t LOW_BITS = EVERY_BYTE * 0x7F;

// The eight bytes at bytes, in memory order.
inline uint64_t loadWord(const char* bytes) {
    uint64_t word = 0;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

// Bit 7 set in each byte of word that equals value, and in no other.
inline uint64_t bytesEqual(uint64_t word, unsigned char value) {
    const uint64_t x = word ^ (EVERY_BYTE * value);
    return ~(((x & LOW_BITS) + LOW_BITS) | x) & HIGH_BITS;
}

// Bit 7 set in each byte of word below limit (at most 0x80), and in no other.
inline uint64_t bytesBelow(uint64_t word, unsigned char limit) {
    return ~(((word & LOW_BITS) + EVERY_BYTE * (0x80 - limit)) | word) & HIGH_BITS;
}

// The memory position (0 to 7) of the first and of the last marked byte; marks != 0.
inline int firstMarked(uint64_t marks) {
    if constexpr (std::endian::native == std::endian::little) {
        return std::countr_zero(marks) / 8;
    } else {
        return std::countl_zero(marks) / 8;
    }
}

inline int lastMarked(uint64_t marks) {
    if constexpr (std::endian::native == std::endian::little) {
        return 7 - std::countl_zero(marks) / 8;
    } else {
        return 7 - std::countr_zero(marks) / 8;
    }
}
