// Text from outside the program (an argument, a path, a name, the terminal's type) as a
// message shows it: no byte of it may act on the terminal. Every control character is
// written as "?": C0 (below 0x20), DEL, and C1 (0x80 to 0x9F), as UTF-8 writes it (C2 80
// to C2 9F) or as a byte standing alone; every other byte goes out as it is.
#pragma once

#include <cstddef>

// Hands the shown form of text to write, in pieces of a few dozen bytes each ended by a
// terminator, in order; false as soon as write answers false (a failed write).
bool writeShownText(const char* text, bool (*write)(const char* piece));

// The shown form of text in out (room bytes, at least 1), cut to room - 1 bytes. Answers
// out.
const char* shownText(const char* text, char* out, std::size_t room);
