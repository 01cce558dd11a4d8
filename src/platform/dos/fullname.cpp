// The full name of a file, for a message: DOS names the file as it was given.
#include "platform/textfile.h"

const char* fullFileName(const char* path) { return path; }
