// keyinject: puts key events into the console of a running program, as the keyboard
// would: the end-to-end tests under wine type the keys that wine's terminal console
// cannot report (extended keys, a lone Escape) with it.
//
//   keyinject.exe PROGRAM.exe EVENT...
//
// Each EVENT is "d" (down) or "u" (up), then the virtual key, the scan code, the
// character and the control key state, in hexadecimal, separated by commas:
// "d,26,48,0,100" is the grey Up going down. The events go into the console of the one
// process running PROGRAM.exe, in one write. The EVENT "size,COLUMNS,ROWS" (decimal)
// instead makes the program's screen buffer and window that size, as a user resizing
// the console window does. The EVENT "read" puts nothing in: it waits (at most 10 s)
// until the program has read every event waiting in its console's input.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
// After windows.h, whose types it uses.
#include <tlhelp32.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The id of the one process running the program, or 0 when there is none or several.
DWORD findProcess(const char* name) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        return 0;
    }
    PROCESSENTRY32 entry{};
    entry.dwSize = sizeof entry;
    DWORD found = 0;
    int matches = 0;
    for (BOOL more = Process32First(snapshot, &entry); more != 0; more = Process32Next(snapshot, &entry)) {
        if (_stricmp(entry.szExeFile, name) == 0) {
            found = entry.th32ProcessID;
            ++matches;
        }
    }
    CloseHandle(snapshot);
    return matches == 1 ? found : 0;
}

bool parseEvent(const char* text, INPUT_RECORD* record) {
    char direction = 0;
    unsigned virtualKey = 0, scanCode = 0, character = 0, controlState = 0;
    if (std::sscanf(text, "%c,%x,%x,%x,%x", &direction, &virtualKey, &scanCode, &character, &controlState) != 5 ||
        (direction != 'd' && direction != 'u')) {
        return false;
    }
    *record = INPUT_RECORD{};
    record->EventType = KEY_EVENT;
    KEY_EVENT_RECORD& key = record->Event.KeyEvent;
    key.bKeyDown = direction == 'd' ? TRUE : FALSE;
    key.wRepeatCount = 1;
    key.wVirtualKeyCode = static_cast<WORD>(virtualKey);
    key.wVirtualScanCode = static_cast<WORD>(scanCode);
    key.uChar.UnicodeChar = static_cast<WCHAR>(character);
    key.dwControlKeyState = controlState;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: keyinject PROGRAM.exe EVENT...\n");
        return 2;
    }
    std::vector<INPUT_RECORD> records;
    int columns = 0;
    int rows = 0;
    const bool resize = argc == 3 && std::sscanf(argv[2], "size,%d,%d", &columns, &rows) == 2;
    const bool awaitRead = argc == 3 && std::strcmp(argv[2], "read") == 0;
    for (int i = resize || awaitRead ? argc : 2; i < argc; ++i) {
        INPUT_RECORD record;
        if (!parseEvent(argv[i], &record)) {
            std::fprintf(stderr, "keyinject: not an event: %s\n", argv[i]);
            return 2;
        }
        records.push_back(record);
    }
    const DWORD process = findProcess(argv[1]);
    if (process == 0) {
        std::fprintf(stderr, "keyinject: not exactly one %s running\n", argv[1]);
        return 1;
    }
    FreeConsole();
    if (AttachConsole(process) == 0) {
        std::fprintf(stderr, "keyinject: cannot attach to the console of %s: error %lu\n", argv[1], GetLastError());
        return 1;
    }
    if (awaitRead) {
        HANDLE input = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   OPEN_EXISTING, 0, nullptr);
        DWORD unread = 1;
        for (int i = 0; i < 1000 && input != INVALID_HANDLE_VALUE &&
                        GetNumberOfConsoleInputEvents(input, &unread) != 0 && unread > 0;
             ++i) {
            Sleep(10);
        }
        FreeConsole();
        if (unread != 0) {
            std::fprintf(stderr, "keyinject: %lu events still unread\n", unread);
            return 1;
        }
        return 0;
    }
    if (resize) {
        HANDLE output = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
        const COORD size{static_cast<SHORT>(columns), static_cast<SHORT>(rows)};
        const SMALL_RECT window{0, 0, static_cast<SHORT>(columns - 1), static_cast<SHORT>(rows - 1)};
        // The window never lies outside the buffer: a smaller one goes first, a larger
        // one after the buffer has grown.
        CONSOLE_SCREEN_BUFFER_INFO info{};
        bool done = output != INVALID_HANDLE_VALUE && GetConsoleScreenBufferInfo(output, &info) != 0;
        const bool growing = columns > info.dwSize.X || rows > info.dwSize.Y;
        if (done && growing) {
            done = SetConsoleScreenBufferSize(output, size) != 0 && SetConsoleWindowInfo(output, TRUE, &window) != 0;
        } else if (done) {
            done = SetConsoleWindowInfo(output, TRUE, &window) != 0 && SetConsoleScreenBufferSize(output, size) != 0;
        }
        if (!done) {
            std::fprintf(stderr, "keyinject: cannot resize the console: error %lu\n", GetLastError());
        } else {
            // The console reported the buffer's new size when it changed, perhaps before
            // the window had its own: one more report once both are done, as the console
            // gives when a user resizes the window.
            HANDLE input = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                       nullptr, OPEN_EXISTING, 0, nullptr);
            INPUT_RECORD record{};
            record.EventType = WINDOW_BUFFER_SIZE_EVENT;
            record.Event.WindowBufferSizeEvent.dwSize = size;
            DWORD written = 0;
            done = input != INVALID_HANDLE_VALUE && WriteConsoleInputW(input, &record, 1, &written) != 0;
        }
        FreeConsole();
        return done ? 0 : 1;
    }
    HANDLE input = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
    DWORD written = 0;
    const bool done = input != INVALID_HANDLE_VALUE &&
                      WriteConsoleInputW(input, records.data(), static_cast<DWORD>(records.size()), &written) != 0 &&
                      written == records.size();
    FreeConsole();
    if (!done) {
        std::fprintf(stderr, "keyinject: cannot write the events: error %lu\n", GetLastError());
        return 1;
    }
    return 0;
}
