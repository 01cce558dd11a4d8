// Formatted output in one place for every writer of formatted text (the screen, text
// files): the text is formatted into a buffer on the stack, or, when it is longer, a
// second time into one as long as the text, and then handed on whole.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <new>
#include <string_view>

// Formats format with args and answers what deliver (called with the text as a
// std::string_view) answers; `failed` without calling it when the text cannot be
// formatted. SMALL is the stack buffer's size.
template <std::size_t SMALL, typename Result, typename Deliver>
Result deliverFormatted(Result failed, Deliver deliver, const char* format, va_list args) {
    char small[SMALL];
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(small, sizeof small, format, args);
    if (length < 0) {
        va_end(again);
        return failed;
    }
    const auto size = static_cast<std::size_t>(length);
    if (size < sizeof small) {
        va_end(again);
        return deliver(std::string_view(small, size));
    }
    // Without memory for the long text, what fitted is handed on.
    const std::unique_ptr<char[]> large(new (std::nothrow) char[size + 1]);
    if (!large) {
        va_end(again);
        return deliver(std::string_view(small, sizeof small - 1));
    }
    std::vsnprintf(large.get(), size + 1, format, again);
    va_end(again);
    return deliver(std::string_view(large.get(), size));
}
