#include "platform/terminal/keytable.h"

#include "platform/keyboard.h"

#include <cstddef>

namespace {

using T = TermKeyType;

// clang-format off
constexpr KeyIdentity keyIdentities[] = {
    // type        fn letter tilde console  set 1            DOS
    {T::Up,        0,  'A',  0,    0,       {0x48, true},    SCAN_UP},
    {T::Down,      0,  'B',  0,    0,       {0x50, true},    SCAN_DOWN},
    {T::Right,     0,  'C',  0,    0,       {0x4D, true},    SCAN_RIGHT},
    {T::Left,      0,  'D',  0,    0,       {0x4B, true},    SCAN_LEFT},
    {T::Begin,     0,  'E',  0,    0,       {0x4C, false},   0},  // keypad 5 without Num Lock
    {T::End,       0,  'F',  8,    4,       {0x4F, true},    SCAN_END},
    {T::Home,      0,  'H',  7,    1,       {0x47, true},    SCAN_HOME},
    {T::BackTab,   0,  'Z',  0,    0,       {0x0F, false},   0x0F},  // Shift-Tab
    {T::Insert,    0,  0,    2,    0,       {0x52, true},    SCAN_INSERT},
    {T::Delete,    0,  0,    3,    0,       {0x53, true},    SCAN_DELETE},
    {T::PageUp,    0,  0,    5,    0,       {0x49, true},    SCAN_PGUP},
    {T::PageDown,  0,  0,    6,    0,       {0x51, true},    SCAN_PGDN},
    {T::Function,  1,  'P',  11,   0,       {0x3B, false},   SCAN_F1},
    {T::Function,  2,  'Q',  12,   0,       {0x3C, false},   SCAN_F1 + 1},
    {T::Function,  3,  'R',  13,   0,       {0x3D, false},   SCAN_F1 + 2},
    {T::Function,  4,  'S',  14,   0,       {0x3E, false},   SCAN_F1 + 3},
    {T::Function,  5,  0,    15,   0,       {0x3F, false},   SCAN_F1 + 4},
    {T::Function,  6,  0,    17,   0,       {0x40, false},   SCAN_F1 + 5},
    {T::Function,  7,  0,    18,   0,       {0x41, false},   SCAN_F1 + 6},
    {T::Function,  8,  0,    19,   0,       {0x42, false},   SCAN_F1 + 7},
    {T::Function,  9,  0,    20,   0,       {0x43, false},   SCAN_F1 + 8},
    {T::Function,  10, 0,    21,   0,       {0x44, false},   SCAN_F1 + 9},
    {T::Function,  11, 0,    23,   0,       {0x57, false},   SCAN_F11},
    {T::Function,  12, 0,    24,   0,       {0x58, false},   SCAN_F12},
    // F13 to F20: terminals have them, a PC keyboard and DOS do not.
    {T::Function,  13, 0,    25,   0,       NO_SET_ONE_KEY,  0},
    {T::Function,  14, 0,    26,   0,       NO_SET_ONE_KEY,  0},
    {T::Function,  15, 0,    28,   0,       NO_SET_ONE_KEY,  0},
    {T::Function,  16, 0,    29,   0,       NO_SET_ONE_KEY,  0},
    {T::Function,  17, 0,    31,   0,       NO_SET_ONE_KEY,  0},
    {T::Function,  18, 0,    32,   0,       NO_SET_ONE_KEY,  0},
    {T::Function,  19, 0,    33,   0,       NO_SET_ONE_KEY,  0},
    {T::Function,  20, 0,    34,   0,       NO_SET_ONE_KEY,  0},
    // The marks around a bracketed paste: no key at all.
    {T::PasteStart, 0, 0,    200,  0,       NO_SET_ONE_KEY,  0},
    {T::PasteEnd,  0,  0,    201,  0,       NO_SET_ONE_KEY,  0},
};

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

const KeyIdentity* keyByTilde(uint32_t number, bool consoleNumbers) {
    if (number == 0) {
        return nullptr;
    }
    return findKey([number, consoleNumbers](const KeyIdentity& key) {
        return key.tilde == number || (consoleNumbers && key.consoleTilde == number);
    });
}

const KeyIdentity* keyByType(TermKeyType type, uint8_t function) {
    return findKey([type, function](const KeyIdentity& key) {
        return key.type == type && (type != TermKeyType::Function || key.function == function);
    });
}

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
