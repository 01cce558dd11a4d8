#include "platform/lineinput.h"

#include "platform/keyboard.h"
#include "platform/screen.h"

namespace {

constexpr int KEY_BACKSPACE_CODE = 8;
constexpr int KEY_ENTER_CODE = 13;

bool printable(int key) { return key >= 32 && key != 127; }

}  // namespace

int inputLine(char* out, int maxLength) {
    int length = 0;
    acceptPastedText(true);
    for (;;) {
        const DosKey pressed = readDosKey();
        if (pressed.extended) {
            continue;  // an extended key has no place in a line
        }
        const int key = pressed.code;
        if (key == KEY_ENTER_CODE) {
            break;
        }
        if (key == KEY_BACKSPACE_CODE) {
            if (length > 0) {
                --length;
                consoleWrite("\b \b");
            }
            continue;
        }
        if (!printable(key)) {
            continue;
        }
        if (length >= maxLength) {
            consoleWrite(std::string_view("\a", 1));
            continue;
        }
        out[length++] = static_cast<char>(key);
        const char echo = static_cast<char>(key);
        consoleWrite(std::string_view(&echo, 1));
    }
    acceptPastedText(false);
    out[length] = '\0';
    return length;
}
