#include "app/win32mode.h"

bool win32Mode = false;
