// The full name of a file, for a message: GetFullPathNameW's, as UTF-8.
#include <string>

#include "platform/textfile.h"
#include "platform/windows/widepath.h"

const char* fullFileName(const char* path) {
    static std::string full;
    std::wstring wide;
    if (!fullWidePath(path, &wide)) {
        return path;
    }
    full = utf8FromWide(wide.c_str());
    return full.c_str();
}
