// The run's state of where the INI file is: the places it is looked for, the FILE named
// on the command line, and where the file read stands, which the writer replaces.
#pragma once

#include <cstdint>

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
