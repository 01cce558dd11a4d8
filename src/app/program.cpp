#include "app/program.h"

int runProgram(int /*argc*/, char** /*argv*/) { return 0; }
