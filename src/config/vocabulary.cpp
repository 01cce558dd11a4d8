#include "config/vocabulary.h"

const char* const configSearchPaths[CONFIG_SEARCH_PATH_COUNT] = {"C:\\data\\pelno\\pelno.ini", "pelno.ini"};
uint16_t configPathIndex = 0;
