/*
 * One bounded loop folds case and compares for both functions.
 */
#include "config/textcompare.h"

int compareNoCaseN(const char* a, const char* b, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        const int ca = static_cast<unsigned char>(lowerAscii(a[i]));
        const int cb = static_cast<unsigned char>(lowerAscii(b[i]));
        if (ca != cb) {
            return ca - cb;
        }
        // ca equals cb here, so both texts end together.
        if (ca == 0) {
            return 0;
        }
    }
    return 0;
}

// -1 converts to the largest size_t, in effect no bound.
int compareNoCase(const char* a, const char* b) { return compareNoCaseN(a, b, static_cast<std::size_t>(-1)); }
