/*
 * Storage for the shared ring; zeroed at start-up, so it begins empty.
 */
#include "platform/common/scanring.h"

ScanRing scanRing;
