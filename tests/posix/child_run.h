// Running a piece of a test in a forked child, so that what it does to the process
// (resource limits, signal settings, the user it runs as, an alarm) stays there.
#pragma once

#include <functional>
#include <string>

// Runs body in a forked child and answers the text body answered there, sent back
// through a pipe. The child's death, or its leaving by _exit with a code other than 0,
// is a test failure.
std::string runInChild(const std::function<std::string()>& body);
