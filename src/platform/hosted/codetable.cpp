#include "platform/codetable.h"

#include <cstring>

// The tables are ordinary constants here.
void readCodeTable(void* to, const void* from, std::size_t bytes) { std::memcpy(to, from, bytes); }
