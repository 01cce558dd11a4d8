// Copies and comparisons of the short texts of the INI file: its keys and value words
// are 4 to 12 characters. Such a text is moved or compared as two or three pieces of 4
// bytes, the last overlapping the one before, in line: less work than a call to the run
// time's copy or comparison, which handles any length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

inline constexpr std::size_t SHORT_BYTES_LEAST = 4;
inline constexpr std::size_t SHORT_BYTES_MOST = 12;

// Four bytes in one move: the builtin, since a freestanding build would otherwise call the
// run time's copy.
[[gnu::always_inline]] inline uint32_t loadFour(const char* from) {
    uint32_t value = 0;
    __builtin_memcpy(&value, from, SHORT_BYTES_LEAST);
    return value;
}

[[gnu::always_inline]] inline void copyFour(char* to, const char* from) {
    __builtin_memcpy(to, from, SHORT_BYTES_LEAST);
}

// Copies the length bytes at from to to.
[[gnu::always_inline]] inline void copyShort(char* to, const char* from, std::size_t length) {
    if (length < SHORT_BYTES_LEAST || length > SHORT_BYTES_MOST) {
        std::memcpy(to, from, length);
        return;
    }
    copyFour(to, from);
    if (length > 2 * SHORT_BYTES_LEAST) {
        copyFour(to + SHORT_BYTES_LEAST, from + SHORT_BYTES_LEAST);
    }
    copyFour(to + length - SHORT_BYTES_LEAST, from + length - SHORT_BYTES_LEAST);
}

// Whether the length bytes at a and b are the same.
[[gnu::always_inline]] inline bool sameShort(const char* a, const char* b, std::size_t length) {
    if (length < SHORT_BYTES_LEAST || length > SHORT_BYTES_MOST) {
        return std::memcmp(a, b, length) == 0;
    }
    const std::size_t last = length - SHORT_BYTES_LEAST;
    return loadFour(a) == loadFour(b) && loadFour(a + last) == loadFour(b + last) &&
           (length <= 2 * SHORT_BYTES_LEAST || loadFour(a + SHORT_BYTES_LEAST) == loadFour(b + SHORT_BYTES_LEAST));
}

// The most bytes sameBytes compares: what its string instruction reads.
inline constexpr std::size_t SHORT_RUN_MOST = 16;
struct ShortRun {
    char bytes[SHORT_RUN_MOST];
};

// Whether the length bytes (1 to SHORT_RUN_MOST) at a and b are the same. In the DOS
// program one string instruction compares them: as fast as the pieces above where a step
// is charged for each byte (DOSBox), faster on a 386, and less code. Elsewhere the pieces
// do it.
[[gnu::always_inline]] inline bool sameBytes(const char* a, const char* b, std::size_t length) {
#if defined(PELNOCFG_STRING_INSTRUCTIONS)
    bool same = false;
    auto count = static_cast<uint32_t>(length);
    asm("cld\n\trepe cmpsb"
        : "+S"(a), "+D"(b), "+c"(count), "=@ccz"(same)
        : "m"(*reinterpret_cast<const ShortRun*>(a)), "m"(*reinterpret_cast<const ShortRun*>(b))
        : "cc");
    return same;
#else
    return sameShort(a, b, length);
#endif
}
