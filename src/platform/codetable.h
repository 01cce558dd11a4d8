// Constant tables kept with the program's code rather than among the data it addresses
// directly. The DOS program's code segment has room to spare, while every byte of its
// data segment is a byte less for the heap: there a table so marked lies in the code
// segment, and it is never read in place but copied, the part asked for, by
// readCodeTable. The other builds link it into their code section too (every linker's
// default script takes .text.* there) and read it with a plain copy.
#pragma once

#include <cstddef>

// Marks a namespace-scope constant array as such a table.
#define CODE_TABLE [[gnu::section(".text.codetable")]]

// Copies bytes bytes at from, inside a table marked CODE_TABLE, to to.
void readCodeTable(void* to, const void* from, std::size_t bytes);
