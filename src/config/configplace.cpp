#include "config/configplace.h"

const char* const configSearchPaths[CONFIG_SEARCH_PATH_COUNT] = {"C:\\data\\pelno\\pelno.ini", "pelno.ini"};
uint16_t configPathIndex = 0;
const char* configFileOperand = nullptr;
const char* configFileElsewhere = nullptr;

const char* configFilePath() {
    return configFileElsewhere != nullptr ? configFileElsewhere : configSearchPaths[configPathIndex];
}
