/*
 * Holds the process-wide ring that key capture fills and drains.
 */
#include "platform/scanring.h"

ScanRing scanRing;
