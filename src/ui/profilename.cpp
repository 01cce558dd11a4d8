#include "ui/profilename.h"

namespace {

bool acceptedAsIs(unsigned char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || c == '_'; }

bool capital(unsigned char c) { return c >= 'A' && c <= 'Z'; }

}  // namespace

int validateProfileName(char* name) {
    if (name[0] == '\0') {
        return 0;
    }
    for (char* p = name; *p != '\0'; ++p) {
        // Unsigned, so that codes above 127 are refused rather than read as negative.
        const auto c = static_cast<unsigned char>(*p);
        if (capital(c)) {
            *p = static_cast<char>(c - 'A' + 'a');
        } else if (!acceptedAsIs(c)) {
            return 0;
        }
    }
    return 1;
}
