// The names of the set-1 scan codes a binding can hold, as the keys are labelled on a US
// keyboard: "A", "1", "F1", "Space", "Up", "KP7", "\" and so on. The editor shows them
// beside the codes, and a script may name a key instead of giving its code.
#pragma once

#include <cstdint>

// The longest name ("ScrollLock"), without its terminator.
inline constexpr int KEY_NAME_MAX = 10;

// The name of a scan-code value (make code in the low byte, 0xE0 in the high byte for an
// extended key), or nullptr for a code with no name. The name is a copy that the next call
// replaces.
const char* scanCodeName(uint16_t code);
// The scan-code value named name, letter case ignored; false when no key has that name.
bool scanCodeFromName(const char* name, uint16_t* code);
