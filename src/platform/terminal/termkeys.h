// Decoding the bytes a terminal sends for its keys: UTF-8 characters, control
// characters, and the escape sequences of cursor, editing and function keys in their
// common forms (CSI and SS3, with or without xterm's modifier parameter). Pure code.
#pragma once

#include <cstddef>
#include <cstdint>

enum class TermKeyType : uint8_t {
    Character,  // `character` holds the code point; control characters included (Enter 13, ...)
    Up,
    Down,
    Left,
    Right,
    Home,
    End,
    PageUp,
    PageDown,
    Insert,
    Delete,
    Function,    // `function` holds 1..20
    BackTab,     // Shift-Tab
    Begin,       // keypad 5 without Num Lock
    PasteStart,  // the marks around a bracketed paste (CSI 200 ~ and CSI 201 ~)
    PasteEnd,
    Unknown,  // a complete escape sequence the table does not know; see `bytes`
};

inline constexpr std::size_t TERM_KEY_MAX_BYTES = 64;

struct TermKey {
    TermKeyType type;
    char32_t character;
    uint8_t function;
    bool keypad;  // from the keypad's application-mode SS3 form
    // The bytes of the key as received (cut at TERM_KEY_MAX_BYTES).
    uint8_t length;
    char bytes[TERM_KEY_MAX_BYTES];
};

// Where keys come from: the terminal (TERMINAL_KEYS) in the program, a script in tests.
// read waits at most timeoutMs (< 0: for ever) for the next key and answers false when
// the time ran out; context is handed back to it on every call.
struct TermKeyReader {
    bool (*read)(void* context, TermKey* key, int timeoutMs);
    void* context;
};

inline bool readTermKey(TermKeyReader reader, TermKey* key, int timeoutMs) {
    return reader.read(reader.context, key, timeoutMs);
}

// Decodes the key at the start of data. Answers the number of bytes it takes (at least
// 1 when length > 0), or 0 when data holds only the beginning of a sequence that more
// bytes may complete; with `final` set (no more bytes came in time) it never answers 0
// and a lone Escape is the Escape key.
std::size_t decodeTermKey(const uint8_t* data, std::size_t length, bool final, TermKey* key);
