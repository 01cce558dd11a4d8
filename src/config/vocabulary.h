// The words of the INI file and the screens' labels for them.
#pragma once

#include <cstdint>

inline constexpr int BINDING_COUNT = 12;
inline constexpr int PROFILE_NAME_MAX = 8;
inline constexpr int LOG_FILE_MAX = 80;
inline constexpr int PROFILE_GROWTH = 4;

inline constexpr const char* DEFAULT_PROFILE_NAME = "default";
inline constexpr const char* BACKUP_FILE_NAME = "pelnocfg.tmp";

// Indexed by the binding number, which is also the bit in keyMask.
inline constexpr const char* const bindingKeyNames[BINDING_COUNT] = {
    "KEY_UP", "KEY_DOWN", "KEY_LEFT", "KEY_RIGHT", "KEY_A",     "KEY_B",
    "KEY_X",  "KEY_Y",    "KEY_L",    "KEY_R",     "KEY_START", "KEY_SELECT",
};
inline constexpr const char* const bindingLabels[BINDING_COUNT] = {
    "Pad Up",   "Pad Down", "Pad Left", "Pad Right", "Button A",   "Button B",
    "Button X", "Button Y", "Button L", "Button R",  "Btn. Start", "Btn. Select",
};

inline constexpr int SCALE_MODE_COUNT = 4;
inline constexpr int UPDATE_MODE_COUNT = 5;
inline constexpr const char* const scaleModeNames[SCALE_MODE_COUNT] = {"----", "Zoom", "Scale", "Jitter"};
inline constexpr const char* const updateModeNames[UPDATE_MODE_COUNT] = {"----", "15FPS", "30FPS", "60FPS", "Direct"};
inline constexpr int BOOLEAN_COUNT = 2;
inline constexpr const char* const booleanNames[BOOLEAN_COUNT] = {"FALSE", "TRUE"};

// "Direct" is read as a second name of "30FPS" and never stored, so "60FPS" is the
// highest update mode a profile holds.
inline constexpr uint8_t UPDATE_MODE_30FPS = 2;
inline constexpr uint8_t UPDATE_MODE_DIRECT = 4;
inline constexpr uint8_t UPDATE_MODE_HIGHEST = UPDATE_MODE_DIRECT - 1;
