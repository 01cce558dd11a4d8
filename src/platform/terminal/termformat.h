// The parameterised strings of a terminal type (cup, setaf, ...) as the program formats
// them: with numbers only. terminfo's formatter takes a %s or %l to mean that a
// parameter is a string and reads it as a pointer, which a number is not: such a string
// is never formatted.
#pragma once

// True when format asks nothing of its parameters but numbers: no %s conversion (with
// or without printf flags) and no %l; every % sequence is one terminfo knows.
bool takesNumbersOnly(const char* format);
