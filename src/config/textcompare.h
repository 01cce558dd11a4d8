// Comparisons of INI keys and values without regard to the case of letters,
// and the reading of hexadecimal scan codes.
#pragma once

#include <cstddef>
#include <cstdint>

// 0 when equal once A-Z are taken as a-z, else the difference of the first pair that differs.
int compareNoCase(const char* a, const char* b);
// The same over at most the first n characters.
int compareNoCaseN(const char* a, const char* b, std::size_t n);
// 1 and the value for 0 to 4 hexadecimal digits (empty is 0); 0 otherwise, value untouched.
int parseHex16(const char* text, uint16_t* value);
