// The "-win32" compatibility mode: set from the command line before anything is shown,
// read by the banner and by the key capture.
#pragma once

extern bool win32Mode;
