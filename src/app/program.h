// The whole run, from the command line to the last key.
#pragma once

// Answers the exit status.
int runProgram(int argc, char** argv);
