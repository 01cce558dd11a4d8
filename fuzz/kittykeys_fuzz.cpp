// Arbitrary bytes as a kitty key event and as the terminal's answers at start-up: the
// parsers read only the bytes they are given, and a parsed event maps to at most the
// bytes of one key.
#include <cstdint>
#include <cstdlib>

#include "platform/terminal/kittykeys.h"
#include "platform/terminal/kittyprobe.h"
#include "platform/terminal/setonemap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The parsers are given the exact bytes of one sequence, with nothing behind them, so
    // that a read past the end is a finding.
    const auto* bytes = reinterpret_cast<const char*>(data);
    KittyKeyEvent event{};
    if (parseKittyKeyEvent(bytes, size, &event)) {
        uint8_t out[SET_ONE_MAX_BYTES] = {};
        if (kittyEventSetOneBytes(event, out) > SET_ONE_MAX_BYTES) {
            std::abort();
        }
        (void)sameKittyKey(event, event);
    }
    int flags = 0;
    (void)parseKittyFlagsAnswer(bytes, size, &flags);
    (void)isDeviceAttributesAnswer(bytes, size);
    return 0;
}
