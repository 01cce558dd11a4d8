// Formatted output for the DOS build, which has no C library: the part of printf that
// the program uses (flags "-0 +#", width and precision, also as "*", the lengths hh, h,
// l, z, and the conversions d i u x X o c s p %). It answers what vsnprintf answers: the
// length of the whole text, of which at most size - 1 characters and a terminator are
// stored. Plain C++, so it is tested on the build machine against its C library.
#pragma once

#include <cstdarg>
#include <cstddef>

int formatText(char* out, std::size_t size, const char* format, va_list args);
