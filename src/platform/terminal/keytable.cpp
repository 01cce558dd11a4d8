#include "platform/terminal/keytable.h"

#include "platform/keyboard.h"

#include <cstddef>
#include <iterator>

namespace {

using T = TermKeyType;

constexpr DosKey NO_DOS_KEY = {0, false};

// clang-format off
constexpr KeyIdentity keyIdentities[] = {
    //                            console
    // type        fn letter tilde  tilde letter terminfo  set 1           DOS
    {T::Up,        0,  'A',  0,    0,    0,    "kcuu1",  {0x48, true},    {SCAN_UP, true}},
    {T::Down,      0,  'B',  0,    0,    0,    "kcud1",  {0x50, true},    {SCAN_DOWN, true}},
    {T::Right,     0,  'C',  0,    0,    0,    "kcuf1",  {0x4D, true},    {SCAN_RIGHT, true}},
    {T::Left,      0,  'D',  0,    0,    0,    "kcub1",  {0x4B, true},    {SCAN_LEFT, true}},
    {T::Begin,     0,  'E',  0,    0,    0,    nullptr,  {0x4C, false},   NO_DOS_KEY},  // keypad 5 without Num Lock
    {T::End,       0,  'F',  8,    4,    0,    "kend",   {0x4F, true},    {SCAN_END, true}},
    {T::Home,      0,  'H',  7,    1,    0,    "khome",  {0x47, true},    {SCAN_HOME, true}},
    {T::BackTab,   0,  'Z',  0,    0,    0,    nullptr,  {0x0F, false},   {0x0F, true}},  // Shift-Tab
    {T::Insert,    0,  0,    2,    0,    0,    "kich1",  {0x52, true},    {SCAN_INSERT, true}},
    {T::Delete,    0,  0,    3,    0,    0,    "kdch1",  {0x53, true},    {SCAN_DELETE, true}},
    {T::PageUp,    0,  0,    5,    0,    0,    "kpp",    {0x49, true},    {SCAN_PGUP, true}},
    {T::PageDown,  0,  0,    6,    0,    0,    "knp",    {0x51, true},    {SCAN_PGDN, true}},
    {T::Function,  1,  'P',  11,   0,    'A',  "kf1",    {0x3B, false},   {SCAN_F1, true}},
    {T::Function,  2,  'Q',  12,   0,    'B',  "kf2",    {0x3C, false},   {SCAN_F1 + 1, true}},
    {T::Function,  3,  'R',  13,   0,    'C',  "kf3",    {0x3D, false},   {SCAN_F1 + 2, true}},
    {T::Function,  4,  'S',  14,   0,    'D',  "kf4",    {0x3E, false},   {SCAN_F1 + 3, true}},
    {T::Function,  5,  0,    15,   0,    'E',  "kf5",    {0x3F, false},   {SCAN_F1 + 4, true}},
    {T::Function,  6,  0,    17,   0,    0,    "kf6",    {0x40, false},   {SCAN_F1 + 5, true}},
    {T::Function,  7,  0,    18,   0,    0,    "kf7",    {0x41, false},   {SCAN_F1 + 6, true}},
    {T::Function,  8,  0,    19,   0,    0,    "kf8",    {0x42, false},   {SCAN_F1 + 7, true}},
    {T::Function,  9,  0,    20,   0,    0,    "kf9",    {0x43, false},   {SCAN_F1 + 8, true}},
    {T::Function,  10, 0,    21,   0,    0,    "kf10",   {0x44, false},   {SCAN_F1 + 9, true}},
    {T::Function,  11, 0,    23,   0,    0,    "kf11",   {0x57, false},   {SCAN_F11, true}},
    {T::Function,  12, 0,    24,   0,    0,    "kf12",   {0x58, false},   {SCAN_F12, true}},
    // F13 to F20: terminals have them, a PC keyboard and DOS do not.
    {T::Function,  13, 0,    25,   0,    0,    nullptr,  NO_SET_ONE_KEY,  NO_DOS_KEY},
    {T::Function,  14, 0,    26,   0,    0,    nullptr,  NO_SET_ONE_KEY,  NO_DOS_KEY},
    {T::Function,  15, 0,    28,   0,    0,    nullptr,  NO_SET_ONE_KEY,  NO_DOS_KEY},
    {T::Function,  16, 0,    29,   0,    0,    nullptr,  NO_SET_ONE_KEY,  NO_DOS_KEY},
    {T::Function,  17, 0,    31,   0,    0,    nullptr,  NO_SET_ONE_KEY,  NO_DOS_KEY},
    {T::Function,  18, 0,    32,   0,    0,    nullptr,  NO_SET_ONE_KEY,  NO_DOS_KEY},
    {T::Function,  19, 0,    33,   0,    0,    nullptr,  NO_SET_ONE_KEY,  NO_DOS_KEY},
    {T::Function,  20, 0,    34,   0,    0,    nullptr,  NO_SET_ONE_KEY,  NO_DOS_KEY},
    // Backspace as an entry's string names it where that is a sequence (a byte 8 or 127
    // is the character Backspace already).
    {T::Backspace, 0,  0,    0,    0,    0,    "kbs",    {0x0E, false},   {8, false}},
    // The marks around a bracketed paste: no key at all.
    {T::PasteStart, 0, 0,    200,  0,    0,    nullptr,  NO_SET_ONE_KEY,  NO_DOS_KEY},
    {T::PasteEnd,  0,  0,    201,  0,    0,    nullptr,  NO_SET_ONE_KEY,  NO_DOS_KEY},
};

constexpr std::size_t rowsWithTerminfoNames() {
    std::size_t count = 0;
    for (const KeyIdentity& key : keyIdentities) {
        count += key.terminfoName != nullptr ? 1 : 0;
    }
    return count;
}
static_assert(rowsWithTerminfoNames() <= TERM_KEY_LEARNED_KEYS,
              "TERM_KEY_LEARNED_KEYS (termkeys.h) must hold a string for every key with a terminfo name");

// The separator is the decimal key of layouts that type a comma there; the keys without
// a letter are those kitty reports of the keypad with Num Lock off.
constexpr KeypadIdentity keypadIdentities[] = {
    // letter char  kitty   set 1
    {'p',    '0',   57399,  {0x52, false}},
    {'q',    '1',   57400,  {0x4F, false}},
    {'r',    '2',   57401,  {0x50, false}},
    {'s',    '3',   57402,  {0x51, false}},
    {'t',    '4',   57403,  {0x4B, false}},
    {'u',    '5',   57404,  {0x4C, false}},
    {'v',    '6',   57405,  {0x4D, false}},
    {'w',    '7',   57406,  {0x47, false}},
    {'x',    '8',   57407,  {0x48, false}},
    {'y',    '9',   57408,  {0x49, false}},
    {'n',    '.',   57409,  {0x53, false}},
    {'o',    '/',   57410,  {0x35, true}},
    {'j',    '*',   57411,  {0x37, false}},
    {'m',    '-',   57412,  {0x4A, false}},
    {'k',    '+',   57413,  {0x4E, false}},
    {'M',    '\r',  57414,  {0x1C, true}},   // Enter
    {'X',    '=',   57415,  {0x59, false}},
    {'l',    ',',   57416,  {0x53, false}},  // separator
    {0,      0,     57417,  {0x4B, false}},  // Left
    {0,      0,     57418,  {0x4D, false}},  // Right
    {0,      0,     57419,  {0x48, false}},  // Up
    {0,      0,     57420,  {0x50, false}},  // Down
    {0,      0,     57421,  {0x49, false}},  // Page Up
    {0,      0,     57422,  {0x51, false}},  // Page Down
    {0,      0,     57423,  {0x47, false}},  // Home
    {0,      0,     57424,  {0x4F, false}},  // End
    {0,      0,     57425,  {0x52, false}},  // Insert
    {0,      0,     57426,  {0x53, false}},  // Delete
    {0,      0,     57427,  {0x4C, false}},  // Begin
};
// clang-format on

template <typename Row, std::size_t N, typename Matches>
const Row* findRow(const Row (&table)[N], Matches matches) {
    for (const Row& row : table) {
        if (matches(row)) {
            return &row;
        }
    }
    return nullptr;
}

template <typename Matches>
const KeyIdentity* findKey(Matches matches) {
    return findRow(keyIdentities, matches);
}

}  // namespace

const KeyIdentity* keyByLetter(char letter) {
    return letter == 0 ? nullptr : findKey([letter](const KeyIdentity& key) { return key.letter == letter; });
}

const KeyIdentity* keyByConsoleLetter(char letter) {
    return letter == 0 ? nullptr : findKey([letter](const KeyIdentity& key) { return key.consoleLetter == letter; });
}

const KeyIdentity* keyByTilde(uint32_t number, bool consoleNumbers) {
    if (number == 0) {
        return nullptr;
    }
    return findKey([number, consoleNumbers](const KeyIdentity& key) {
        return key.tilde == number || (consoleNumbers && key.consoleTilde == number);
    });
}

std::size_t keyIdentityCount() { return std::size(keyIdentities); }

const KeyIdentity& keyIdentity(std::size_t index) { return keyIdentities[index]; }

const KeypadIdentity* keypadByLetter(char letter) {
    return letter == 0
               ? nullptr
               : findRow(keypadIdentities, [letter](const KeypadIdentity& key) { return key.letter == letter; });
}

const KeypadIdentity* keypadByCharacter(char32_t character) {
    return character == 0 ? nullptr : findRow(keypadIdentities, [character](const KeypadIdentity& key) {
        return static_cast<unsigned char>(key.character) == character;
    });
}

const KeypadIdentity* keypadByKittyNumber(uint32_t number) {
    return findRow(keypadIdentities, [number](const KeypadIdentity& key) { return key.kittyNumber == number; });
}
