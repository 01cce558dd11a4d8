#include "platform/terminal/termformat.h"

#include <cstring>

namespace {

// After a '%': a printf-style conversion, [:][flags][width][.precision]conversion.
// Answers the byte past it, or nullptr where it converts a string or is no conversion.
const char* skipConversion(const char* p) {
    if (*p == ':') {
        ++p;
    }
    while (*p != '\0' && std::strchr("-+# ", *p) != nullptr) {
        ++p;
    }
    while (*p >= '0' && *p <= '9') {
        ++p;
    }
    if (*p == '.') {
        ++p;
        while (*p >= '0' && *p <= '9') {
            ++p;
        }
    }
    return *p != '\0' && std::strchr("doxXc", *p) != nullptr ? p + 1 : nullptr;
}

bool isVariable(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

bool takesNumbersOnly(const char* format) {
    const char* p = format;
    while (*p != '\0') {
        if (*p++ != '%') {
            continue;
        }
        const char op = *p;
        if (op == '\0') {
            return false;
        }
        ++p;
        if (std::strchr("%cicAO+-*/m&|^=<>!~?te;", op) != nullptr) {
            continue;
        }
        if (op == 'p') {
            if (*p < '1' || *p > '9') {
                return false;
            }
            ++p;
        } else if (op == 'P' || op == 'g') {
            if (!isVariable(*p)) {
                return false;
            }
            ++p;
        } else if (op == '\'') {
            if (p[0] == '\0' || p[1] != '\'') {
                return false;
            }
            p += 2;
        } else if (op == '{') {
            while (*p >= '0' && *p <= '9') {
                ++p;
            }
            if (*p != '}') {
                return false;
            }
            ++p;
        } else if (op == ':' || op == '#' || op == ' ' || op == '.' || (op >= '0' && op <= '9') ||
                   std::strchr("doxX", op) != nullptr) {
            // A printf-style conversion; %s and %l (a string's length) are what is refused.
            p = skipConversion(p - 1);
            if (p == nullptr) {
                return false;
            }
        } else {
            return false;  // %s, %l, or a code terminfo does not know
        }
    }
    return true;
}
