#include "config/vocabulary.h"

const char* const bindingKeyNames[BINDING_COUNT] = {
    "KEY_UP", "KEY_DOWN", "KEY_LEFT", "KEY_RIGHT", "KEY_A",     "KEY_B",
    "KEY_X",  "KEY_Y",    "KEY_L",    "KEY_R",     "KEY_START", "KEY_SELECT",
};

const char* const bindingLabels[BINDING_COUNT] = {
    "Pad Up",   "Pad Down", "Pad Left", "Pad Right", "Button A",   "Button B",
    "Button X", "Button Y", "Button L", "Button R",  "Btn. Start", "Btn. Select",
};

const char* const scaleModeNames[SCALE_MODE_COUNT] = {"----", "Zoom", "Scale", "Jitter"};
const char* const updateModeNames[UPDATE_MODE_COUNT] = {"----", "15FPS", "30FPS", "60FPS", "Direct"};
const char* const booleanNames[2] = {"FALSE", "TRUE"};

const char* const configSearchPaths[CONFIG_SEARCH_PATH_COUNT] = {"C:\\data\\pelno\\pelno.ini", "pelno.ini"};
uint16_t configPathIndex = 0;
const char* configFileOperand = nullptr;
const char* configFileElsewhere = nullptr;

const char* configFilePath() {
    return configFileElsewhere != nullptr ? configFileElsewhere : configSearchPaths[configPathIndex];
}
