// Decoding the bytes a terminal sends for its keys: UTF-8 characters, control
// characters, the escape sequences of cursor, editing and function keys in their
// common forms (CSI and SS3, with or without xterm's modifier parameter), and the
// strings the terminal's terminfo entry gives for them, merged in at start. A key is
// decoded once, into the key a DOS keyboard read gives, and the key table's row it was
// found by. Pure code.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/keyboard.h"

struct KeyIdentity;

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
    Backspace,   // an entry's Backspace string of more than one byte (8 and 127 are characters)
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
    // The key table's row of a named key; nullptr for a character or an unknown sequence.
    const KeyIdentity* identity;
    // What a DOS keyboard read gives for the key, when hasDosKey: characters as their
    // code page 437 bytes (Backspace 8 whether 8 or 127 came, Enter 13 for a line feed
    // too), named keys as their row says. No DOS key for a character outside code page
    // 437, F13 and up, the paste marks, a sequence the decoder did not know.
    DosKey dos;
    bool hasDosKey;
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

// Merges the key strings of the terminal type's terminfo entry (kcuu1, kf1, khome, kbs,
// ... as the key table names them) into the decoder's table, as they are given by
// capability (nullptr or "" for a key the entry lacks); the sequences decoded without
// them stay as they are for every key the entry does not name otherwise. Only escape
// sequences of 2 to TERM_KEY_LEARNED_MAX_BYTES bytes are taken: a single byte is a
// character, which the terminal types as itself. Called again, it starts afresh.
inline constexpr std::size_t TERM_KEY_LEARNED_MAX_BYTES = 16;
inline constexpr std::size_t TERM_KEY_LEARNED_KEYS = 32;  // at least the key table's rows with a terminfo name
void learnTerminfoKeys(const char* (*capability)(const char* name));
// Tests: the table as it is without an entry.
void forgetTerminfoKeys();

// Decodes the key at the start of data. Answers the number of bytes it takes (at least
// 1 when length > 0), or 0 when data holds only the beginning of a sequence that more
// bytes may complete; with `final` set (no more bytes came in time) it never answers 0
// and a lone Escape is the Escape key. Where an entry's string and the common forms
// both fit, the longer one is taken.
std::size_t decodeTermKey(const uint8_t* data, std::size_t length, bool final, TermKey* key);
