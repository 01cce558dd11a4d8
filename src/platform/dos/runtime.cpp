// The little of the C and C++ run time that the program needs, for a system that has
// none: the string functions, formatted output into a buffer, errno, and what the
// compiler itself calls.
#include <cerrno>
#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "platform/dos/format.h"

namespace {

int lastError = 0;

}  // namespace

extern "C" {

// The bytes go four at a time (rep movsd, which a 386 moves faster and an emulator
// counts as one step each), then the last one to three one at a time. Forward, so that
// memmove can use it whenever the target lies below the source.
void* memcpy(void* to, const void* from, std::size_t n) {
    auto* t = static_cast<unsigned char*>(to);
    const auto* f = static_cast<const unsigned char*>(from);
    uint32_t count = static_cast<uint32_t>(n);
    uint32_t tail = count;
    asm volatile("cld\n\tshrl $2, %%ecx\n\trep movsl\n\tmovl %%edx, %%ecx\n\tandl $3, %%ecx\n\trep movsb"
                 : "+D"(t), "+S"(f), "+c"(count), "+d"(tail)
                 :
                 : "cc", "memory");
    return to;
}

void* memmove(void* to, const void* from, std::size_t n) {
    auto* t = static_cast<unsigned char*>(to);
    const auto* f = static_cast<const unsigned char*>(from);
    if (t <= f || t >= f + n) {
        return memcpy(to, from, n);
    }
    while (n-- != 0) {
        t[n] = f[n];
    }
    return to;
}

// Four bytes at a time, then the rest, as memcpy does.
void* memset(void* to, int value, std::size_t n) {
    auto* t = static_cast<unsigned char*>(to);
    uint32_t count = static_cast<uint32_t>(n >> 2);
    const uint32_t pattern = static_cast<uint32_t>(static_cast<unsigned char>(value)) * 0x01010101u;
    asm volatile("cld\n\trep stosl\n\tmovl %2, %%ecx\n\trep stosb"
                 : "+D"(t), "+c"(count)
                 : "r"(static_cast<uint32_t>(n & 3)), "a"(pattern)
                 : "memory");
    return to;
}

// One string instruction compares the bytes; it stops just past the first pair that
// differs, or past the last.
int memcmp(const void* a, const void* b, std::size_t n) {
    if (n == 0) {
        return 0;
    }
    const auto* x = static_cast<const unsigned char*>(a);
    const auto* y = static_cast<const unsigned char*>(b);
    uint32_t count = static_cast<uint32_t>(n);
    asm volatile("cld\n\trepe cmpsb" : "+S"(x), "+D"(y), "+c"(count) : : "cc", "memory");
    return static_cast<int>(x[-1]) - static_cast<int>(y[-1]);
}

// One string instruction looks at every byte: it stops just past the first one equal
// to c, or past the last.
void* memchr(const void* s, int c, std::size_t n) {
    const auto* p = static_cast<const unsigned char*>(s);
    uint32_t count = static_cast<uint32_t>(n);
    // Not found: p becomes 1, so that the answer is the null pointer.
    asm volatile("cld\n\tjcxz 1f\n\trepne scasb\n\tje 2f\n1:\n\txorl %0, %0\n\tincl %0\n2:"
                 : "+D"(p), "+c"(count)
                 : "a"(c)
                 : "cc", "memory");
    return const_cast<unsigned char*>(p - 1);
}

// The terminator found with one string instruction, as memchr does.
std::size_t strlen(const char* s) {
    const char* p = s;
    uint32_t count = 0xFFFF;
    asm volatile("cld\n\trepne scasb" : "+D"(p), "+c"(count) : "a"(0) : "cc", "memory");
    return static_cast<std::size_t>(p - s - 1);
}

// One string instruction, as strlen: it stops just past the terminator, or at the end.
std::size_t strnlen(const char* s, std::size_t most) {
    const char* p = s;
    uint32_t count = static_cast<uint32_t>(most);
    asm volatile("cld\n\tjcxz 1f\n\trepne scasb\n\tjne 1f\n\tdecl %0\n1:"
                 : "+D"(p), "+c"(count)
                 : "a"(0)
                 : "cc", "memory");
    return static_cast<std::size_t>(p - s);
}

int strcmp(const char* a, const char* b) {
    while (*a != '\0' && *a == *b) {
        ++a;
        ++b;
    }
    return static_cast<unsigned char>(*a) - static_cast<unsigned char>(*b);
}

char* strcpy(char* to, const char* from) {
    char* t = to;
    while ((*t++ = *from++) != '\0') {
    }
    return to;
}

int vsnprintf(char* out, std::size_t size, const char* format, va_list args) {
    return formatText(out, size, format, args);
}

int snprintf(char* out, std::size_t size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int length = formatText(out, size, format, args);
    va_end(args);
    return length;
}

int* __errno_location() { return &lastError; }

// Objects with static storage live until the program ends; nothing is run at exit.
int __cxa_atexit(void (*)(void*), void*, void*) { return 0; }
void* __dso_handle = nullptr;

}  // extern "C"
