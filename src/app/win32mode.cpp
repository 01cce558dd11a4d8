/*
 * Defines the shared mode flag, false until takeCommandLine sets it.
 */
#include "platform/win32mode.h"

bool win32Mode = false;
