// Code page 437, the character set of the text screen, and Unicode.
#pragma once

#include <cstdint>
#include <string>

// The glyph of every byte, the control range included (0x01 is a smiling face, 0x1B an
// arrow), so that no byte of the screen can reach the terminal as a control character.
extern const char32_t cp437ToUnicode[256];

// The code page 437 byte that shows code point c, or -1 when there is none.
int unicodeToCp437(char32_t c);

// Appends the UTF-8 form of code point c.
void appendUtf8(std::string& out, char32_t c);
