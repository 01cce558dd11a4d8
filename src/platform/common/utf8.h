// The shape of UTF-8, for the code that reads it from outside: the terminal's keys, and
// text a message echoes.
#pragma once

#include <cstddef>
#include <cstdint>

// The bytes of the UTF-8 sequence a lead byte starts (2 to 4), or 0 for a byte that can
// lead none (ASCII, a continuation byte, an overlong or out-of-range lead).
constexpr std::size_t utf8SequenceLength(uint8_t lead) {
    if (lead >= 0xC2 && lead <= 0xDF) {
        return 2;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        return 4;
    }
    return 0;
}
