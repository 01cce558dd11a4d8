// Arbitrary parameterised strings as a terminal type may hold them: every one that
// takesNumbersOnly accepts is formatted by terminfo with numbers, as the painter
// formats cup, hpa, vpa, cuf, cub, setaf and setab, without a fault.
#include <stdio.h>
#include <term.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "platform/terminal/termcaps.h"
#include "platform/terminal/termformat.h"

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    int error = 0;
    FILE* sink = std::fopen("/dev/null", "w");
    setupterm("xterm", sink != nullptr ? fileno(sink) : 1, &error);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) {
        return 0;
    }
    // The first two bytes are the numbers (a row and a column, a colour), the rest the string.
    const int first = data[0];
    const int second = data[1] - 128;
    const std::string format(reinterpret_cast<const char*>(data + 2), size - 2);
    if (std::strlen(format.c_str()) != format.size() || !takesNumbersOnly(format.c_str())) {
        return 0;
    }
    sendable(tiparm(format.c_str(), first, second));
    sendable(tiparm(format.c_str(), second));
    return 0;
}
