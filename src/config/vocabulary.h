// The words of the INI file and the screens' labels for them.
#pragma once

#include <cstdint>

inline constexpr int BINDING_COUNT = 12;
inline constexpr int PROFILE_NAME_MAX = 8;
inline constexpr int LOG_FILE_MAX = 80;
inline constexpr int PROFILE_GROWTH = 4;

inline constexpr const char* DEFAULT_PROFILE_NAME = "default";
inline constexpr const char* BACKUP_FILE_NAME = "pelnocfg.tmp";

// Presence bits of the touch-pad options in Profile::tpmMask.
inline constexpr uint16_t TPM_TAP = 1;
inline constexpr uint16_t TPM_SCROLL = 2;
inline constexpr uint16_t TPM_RIGHT = 4;
inline constexpr uint16_t TPM_LEFT = 8;

// Indexed by the binding number, which is also the bit in keyMask.
extern const char* const bindingKeyNames[BINDING_COUNT];  // "KEY_UP" .. "KEY_SELECT"
extern const char* const bindingLabels[BINDING_COUNT];    // "Pad Up" .. "Btn. Select"

inline constexpr int SCALE_MODE_COUNT = 4;
inline constexpr int UPDATE_MODE_COUNT = 5;
extern const char* const scaleModeNames[SCALE_MODE_COUNT];    // "----", "Zoom", "Scale", "Jitter"
extern const char* const updateModeNames[UPDATE_MODE_COUNT];  // "----", "15FPS", "30FPS", "60FPS", "Direct"
extern const char* const booleanNames[2];                     // "FALSE", "TRUE"

// Where the INI file is looked for, in this order.
inline constexpr int CONFIG_SEARCH_PATH_COUNT = 2;
extern const char* const configSearchPaths[CONFIG_SEARCH_PATH_COUNT];
// The index in configSearchPaths of the file the reader opened; the writer writes there.
extern uint16_t configPathIndex;
// The FILE named on the command line, or nullptr: when given, the one place searched.
extern const char* configFileOperand;
// The file the reader opened when it is not one of configSearchPaths (the FILE named,
// or the file found on the device's card), else nullptr.
extern const char* configFileElsewhere;
// The path of the file the reader opened, which the writer replaces.
const char* configFilePath();
