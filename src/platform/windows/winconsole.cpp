// The console layer. Output: the model's 80x25 cells go to a screen buffer of the
// program's own in one WriteConsoleOutputW, with each code page 437 byte as its Unicode
// glyph (the same table as the terminal build) and the DOS attribute as it is: the
// console's colour bits are the DOS ones. Input: key events are read with
// ReadConsoleInputW and turned into DOS keys here, or into set-1 bytes by the capture.
// The console's processed input is off, so Ctrl-C is a key; Ctrl-Break, which the
// console always signals, is handed out as the same key once the control handler has
// seen it.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "platform/windows/winconsole.h"

#include <atomic>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "platform/hosted/cp437.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "platform/windows/closehold.h"
#include "platform/windows/widepath.h"

namespace {

// How long the close of the console window may wait for a save to finish: Windows
// ends the process about five seconds after the close.
constexpr DWORD CLOSE_WAIT_MS = 4500;
// The exit status of a program that its console's close ended, or Ctrl-C at the size
// notice (STATUS_CONTROL_C_EXIT, as Windows ends a program on Ctrl-C).
constexpr UINT CLOSED_EXIT_STATUS = 0xC000013A;
// The fewest rows the screen is shown in: at 24 the model's last row (empty on every
// screen but the banner's) is left out, at 23 the title row above the frame too.
constexpr int MIN_SHOWN_ROWS = SCREEN_ROWS - 2;
// The exit status when the console went away without a word (its read failed).
constexpr UINT CONSOLE_GONE_EXIT_STATUS = 1;
// The longest console title kept and put back, in UTF-16 units.
constexpr DWORD TITLE_MAX = 4096;

struct ConsoleState {
    std::atomic<bool> active{false};
    HANDLE input = INVALID_HANDLE_VALUE;
    HANDLE originalOutput = INVALID_HANDLE_VALUE;
    HANDLE output = INVALID_HANDLE_VALUE;  // the program's screen buffer while it runs
    bool ownBuffer = false;
    DWORD originalInputMode = 0;
    DWORD originalOutputMode = 0;
    UINT originalInputCodePage = 0;
    UINT originalOutputCodePage = 0;
    CONSOLE_CURSOR_INFO originalCursor{};
    // The console's title as it was (when the console has one), and whether the run
    // has changed it.
    bool titleKnown = false;
    std::wstring originalTitle;
    std::atomic<bool> titleChanged{false};

    // What the console shows now.
    bool presented = false;  // the model is up to date in the console
    uint64_t presentedChange = 0;
    bool tooSmall = false;
    SHORT noticeColumns = 0;  // the size the notice names
    SHORT noticeRows = 0;
    bool cursorVisible = false;
    DWORD cursorSize = 0;
    int cursorColumn = -1;
    int cursorRow = -1;
    SHORT windowLeft = 0;
    SHORT windowTop = 0;
    SHORT windowRows = 0;
    int firstRow = 0;  // the model's first row shown (0-based)

    // Ctrl-Break presses signalled and not yet handed out, and the event that wakes
    // the reader for them.
    std::atomic<int> breaksPending{0};
    HANDLE wake = nullptr;

    // A held key's repeats, reported in one event, not all handed out yet.
    DosKey repeatedKey{};
    int repeatsLeft = 0;
};

ConsoleState console;
KeyEventFilter keyEventFilter = nullptr;

struct WindowSize {
    SHORT left, top, columns, rows;
};

bool windowSize(WindowSize* size) {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (GetConsoleScreenBufferInfo(console.output, &info) == 0) {
        return false;
    }
    *size = WindowSize{info.srWindow.Left, info.srWindow.Top,
                       static_cast<SHORT>(info.srWindow.Right - info.srWindow.Left + 1),
                       static_cast<SHORT>(info.srWindow.Bottom - info.srWindow.Top + 1)};
    return true;
}

// Blanks in light grey on black over the whole buffer.
void clearBuffer() {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (GetConsoleScreenBufferInfo(console.output, &info) == 0) {
        return;
    }
    const DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
    DWORD written = 0;
    FillConsoleOutputCharacterW(console.output, L' ', cells, COORD{0, 0}, &written);
    FillConsoleOutputAttribute(console.output, 0x07, cells, COORD{0, 0}, &written);
}

void setCursor(bool visible, DWORD size) {
    if (visible == console.cursorVisible && size == console.cursorSize) {
        return;
    }
    const CONSOLE_CURSOR_INFO info{size, visible ? TRUE : FALSE};
    SetConsoleCursorInfo(console.output, &info);
    console.cursorVisible = visible;
    console.cursorSize = size;
}

// The cursor's height in percent of the cell, from the scan lines of the video BIOS
// shape (start in the high byte, end in the low one, 8 lines a cell).
DWORD cursorPercent(uint16_t shape) {
    const int start = (shape >> 8) & 0x1F;
    const int end = shape & 0x1F;
    const int lines = end >= start ? end - start + 1 : 8;
    const int percent = lines * 100 / 8;
    return static_cast<DWORD>(percent < 1 ? 1 : percent > 100 ? 100 : percent);
}

// The notice in words wrapped at the window's width (a word longer than a row is cut
// across rows).
void showSizeNotice(const WindowSize& size) {
    clearBuffer();
    const std::string notice = "pelnocfg needs a console window of at least " + std::to_string(SCREEN_COLUMNS) + "x" +
                               std::to_string(MIN_SHOWN_ROWS) + " characters; this one is " +
                               std::to_string(size.columns) + "x" + std::to_string(size.rows) +
                               ". Please make it larger, or press Ctrl-C to leave without saving.";
    const auto width = static_cast<std::size_t>(size.columns > 0 ? size.columns : 1);
    std::size_t start = notice.find_first_not_of(' ');
    for (SHORT row = 0; row < size.rows && start != std::string::npos; ++row) {
        std::size_t end = start + width < notice.size() ? start + width : notice.size();
        if (end < notice.size() && notice[end] != ' ') {
            const std::size_t space = notice.rfind(' ', end);
            if (space != std::string::npos && space > start) {
                end = space;
            }
        }
        const std::wstring wide(notice.begin() + static_cast<std::ptrdiff_t>(start),
                                notice.begin() + static_cast<std::ptrdiff_t>(end));
        DWORD written = 0;
        WriteConsoleOutputCharacterW(console.output, wide.data(), static_cast<DWORD>(wide.size()),
                                     COORD{size.left, static_cast<SHORT>(size.top + row)}, &written);
        start = notice.find_first_not_of(' ', end);
    }
    setCursor(false, console.cursorSize == 0 ? 25 : console.cursorSize);
}

// Of a window lower than the model (but at least MIN_SHOWN_ROWS), the model's first row
// to show: the rows up to the last one in use (text, a coloured background, the cursor)
// stay in view, as few of the top ones go as that takes. The terminal build shows the
// same rows.
int firstShownRow(const Screen& model, int rows) {
    if (rows >= SCREEN_ROWS) {
        return 0;
    }
    int lastUsed = model.row - 1;
    for (int row = SCREEN_ROWS - 1; row > lastUsed; --row) {
        for (const ScreenCell& cell : model.cells[row]) {
            if ((cell.character != ' ' && cell.character != 0) || (cell.attribute & 0x70) != 0) {
                lastUsed = row;
                break;
            }
        }
    }
    const int first = lastUsed - (rows - 1);
    return first < 0 ? 0 : first > SCREEN_ROWS - rows ? SCREEN_ROWS - rows : first;
}

// The characters of the names written (consoleWriteName), beside the cells that hold
// their glyphs: a name shows in its cells while they all still hold its glyphs (a
// screen saved and put back brings it back). A cell is counted from the first row ever
// written, so that scrolling moves it.
struct NameRun {
    uint64_t firstCell;  // (row - 1 + rows scrolled off then) * SCREEN_COLUMNS + column - 1
    std::string glyphs;
    std::wstring characters;
};
std::vector<NameRun> nameRuns;
// The most kept: the latest names.
constexpr std::size_t NAME_RUNS_MOST = 64;

int nameGlyphsOf(const char* name, int row, int column, uint8_t* glyphs, int most) {
    std::wstring wide;
    if (!wideFromUtf8(name, &wide)) {
        return -1;
    }
    const Screen& model = screen();
    NameRun run{
        (static_cast<uint64_t>(row - 1) + model.scrolled) * SCREEN_COLUMNS + static_cast<uint64_t>(column - 1), {}, {}};
    bool foreign = false;
    for (std::size_t i = 0; i < wide.size(); ++i) {
        if (run.glyphs.size() == static_cast<std::size_t>(most)) {
            return -1;
        }
        wchar_t character = wide[i];
        if (character >= 0xD800 && character <= 0xDBFF && i + 1 < wide.size()) {
            character = 0xFFFD;  // a cell shows one UTF-16 unit: beyond the BMP, a stand-in
            ++i;
        } else if (character < 0x20 || (character >= 0x7F && character < 0xA0) ||
                   (character >= 0xD800 && character <= 0xDFFF)) {
            character = 0xFFFD;  // never a control character
        }
        const int known = unicodeToCp437(static_cast<char32_t>(character));
        const auto glyph = static_cast<uint8_t>(known >= 0x20 && known != 0x7F ? known : '?');
        foreign = foreign || static_cast<char32_t>(character) != cp437ToUnicode[glyph];
        glyphs[run.glyphs.size()] = glyph;
        run.glyphs += static_cast<char>(glyph);
        run.characters += character;
    }
    const auto count = static_cast<int>(run.glyphs.size());
    if (foreign) {
        if (nameRuns.size() == NAME_RUNS_MOST) {
            nameRuns.erase(nameRuns.begin());
        }
        nameRuns.push_back(std::move(run));
    }
    return count;
}

// Whether the cells of a name still hold its glyphs.
bool runIntact(const Screen& model, const NameRun& run) {
    for (std::size_t i = 0; i < run.glyphs.size(); ++i) {
        const uint64_t cell = run.firstCell + i;
        const uint64_t row = cell / SCREEN_COLUMNS;
        if (row < model.scrolled || row - model.scrolled >= SCREEN_ROWS ||
            model.cells[row - model.scrolled][cell % SCREEN_COLUMNS].character != static_cast<uint8_t>(run.glyphs[i])) {
            return false;
        }
    }
    return true;
}

// What a cell of the model shows: its glyph, or the character of a name written there.
wchar_t shownCharacter(const Screen& model, int row, int column) {
    const uint64_t at = (static_cast<uint64_t>(row) + model.scrolled) * SCREEN_COLUMNS + static_cast<uint64_t>(column);
    for (auto run = nameRuns.rbegin(); run != nameRuns.rend(); ++run) {
        if (at >= run->firstCell && at < run->firstCell + run->glyphs.size() && runIntact(model, *run)) {
            return run->characters[at - run->firstCell];
        }
    }
    return static_cast<wchar_t>(cp437ToUnicode[model.cells[row][column].character]);
}

// The model's rows from firstRow on, as many as the window shows, at its top.
void writeCells(const Screen& model, const WindowSize& size, int firstRow) {
    CHAR_INFO cells[SCREEN_ROWS * SCREEN_COLUMNS];
    const int rows = size.rows < SCREEN_ROWS ? size.rows : SCREEN_ROWS;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < SCREEN_COLUMNS; ++column) {
            const ScreenCell& cell = model.cells[firstRow + row][column];
            CHAR_INFO& out = cells[row * SCREEN_COLUMNS + column];
            out.Char.UnicodeChar = nameRuns.empty() ? static_cast<WCHAR>(cp437ToUnicode[cell.character])
                                                    : shownCharacter(model, firstRow + row, column);
            // Bit 7 is blinking on DOS and a bright background here: it is left out, as
            // the terminal build leaves it out.
            out.Attributes = static_cast<WORD>(cell.attribute & 0x7F);
        }
    }
    SMALL_RECT region{size.left, size.top, static_cast<SHORT>(size.left + SCREEN_COLUMNS - 1),
                      static_cast<SHORT>(size.top + rows - 1)};
    WriteConsoleOutputW(console.output, cells, COORD{SCREEN_COLUMNS, static_cast<SHORT>(rows)}, COORD{0, 0}, &region);
}

void present() {
    WindowSize size{};
    if (!windowSize(&size)) {
        return;
    }
    // Writing into a smaller window succeeds and silently cuts the screen off.
    const bool tooSmall = size.columns < SCREEN_COLUMNS || size.rows < MIN_SHOWN_ROWS;
    if (tooSmall) {
        if (!console.tooSmall || !console.presented || size.columns != console.noticeColumns ||
            size.rows != console.noticeRows) {
            showSizeNotice(size);
            console.noticeColumns = size.columns;
            console.noticeRows = size.rows;
        }
        console.tooSmall = true;
        console.presented = true;
        return;
    }
    if (console.tooSmall || size.left != console.windowLeft || size.top != console.windowTop ||
        size.rows != console.windowRows) {
        console.tooSmall = false;
        console.presented = false;
        console.cursorColumn = -1;  // placed anew, relative to the window
        clearBuffer();
    }
    console.windowLeft = size.left;
    console.windowTop = size.top;
    console.windowRows = size.rows;
    Screen& model = screen();
    const int firstRow = firstShownRow(model, size.rows);
    if (!console.presented || console.presentedChange != model.changeCount || firstRow != console.firstRow) {
        writeCells(model, size, firstRow);
        console.presented = true;
        console.presentedChange = model.changeCount;
        console.firstRow = firstRow;
        console.cursorColumn = -1;
    }
    const bool visible = (model.cursorShape & CURSOR_HIDDEN) == 0;
    if (visible && model.row - 1 >= firstRow &&
        (model.column != console.cursorColumn || model.row != console.cursorRow)) {
        SetConsoleCursorPosition(console.output, COORD{static_cast<SHORT>(size.left + model.column - 1),
                                                       static_cast<SHORT>(size.top + model.row - 1 - firstRow)});
        console.cursorColumn = model.column;
        console.cursorRow = model.row;
    }
    setCursor(visible, cursorPercent(model.cursorShape));
    for (; model.pendingBells > 0; --model.pendingBells) {
        DWORD written = 0;
        WriteConsoleW(console.output, L"\a", 1, &written, nullptr);
    }
}

// Everything the run changed, put back. Safe from the control handler's thread.
void restoreConsole() {
    if (!console.active.exchange(false)) {
        return;
    }
    if (console.ownBuffer) {
        SetConsoleActiveScreenBuffer(console.originalOutput);
        CloseHandle(console.output);
        console.ownBuffer = false;
    }
    console.output = console.originalOutput;
    SetConsoleMode(console.input, console.originalInputMode);
    SetConsoleMode(console.originalOutput, console.originalOutputMode);
    SetConsoleCursorInfo(console.originalOutput, &console.originalCursor);
    if (console.originalInputCodePage != 0) {
        SetConsoleCP(console.originalInputCodePage);
    }
    if (console.originalOutputCodePage != 0) {
        SetConsoleOutputCP(console.originalOutputCodePage);
    }
    if (console.titleChanged.exchange(false)) {
        SetConsoleTitleW(console.originalTitle.c_str());
    }
}

// The end of a run that something outside ended while it edits: the console given
// back, and the backup removed while nothing has been written (as a termination signal
// does on the terminal build).
[[noreturn]] void endFromOutside(UINT status) {
    restoreConsole();
    removeFileOnTermination();
    ExitProcess(status);
}

// Ctrl-C at the size notice: out without saving, as Ctrl-C ends a console program; the
// backup goes while the user edits.
[[noreturn]] void leaveFromNotice() { endFromOutside(CLOSED_EXIT_STATUS); }

// The console's events from outside, on a thread of their own. Ctrl-Break (and Ctrl-C,
// where the console still signals it) becomes the key Ctrl-C: the reader is woken to
// hand it out (no console call here, which could wait on the console that signals).
// A close, logoff or shutdown waits for a save in progress, then gives the console
// back and ends the program; pelno.ini is left as it is then (the backup beside it).
BOOL WINAPI onConsoleControl(DWORD event) {
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
        ++console.breaksPending;
        SetEvent(console.wake);
        return TRUE;
    }
    for (DWORD waited = 0; terminationHeld() && waited < CLOSE_WAIT_MS; waited += 10) {
        Sleep(10);
    }
    endFromOutside(CLOSED_EXIT_STATUS);
}

void copyKeyEvent(const KEY_EVENT_RECORD& record, ConsoleKeyEvent* event) {
    event->down = record.bKeyDown != 0;
    event->repeatCount = record.wRepeatCount;
    event->virtualKey = record.wVirtualKeyCode;
    event->scanCode = record.wVirtualScanCode;
    event->character = static_cast<char16_t>(record.uChar.UnicodeChar);
    event->controlState = record.dwControlKeyState;
}

DosKey readConsoleDosKey() {
    if (console.repeatsLeft > 0) {
        --console.repeatsLeft;
        return console.repeatedKey;
    }
    for (;;) {
        ConsoleKeyEvent event{};
        if (!readConsoleKeyEvent(&event, -1)) {
            // The console is gone (closed without a close event): nobody can answer any
            // more, and the run ends as a close would end it.
            endFromOutside(CONSOLE_GONE_EXIT_STATUS);
        }
        DosKey key{};
        if (!dosKeyForConsoleKey(event, &key)) {
            continue;
        }
        // A held key reports its repeats in one event: each is a key of its own.
        if (event.repeatCount > 1) {
            console.repeatedKey = key;
            console.repeatsLeft = event.repeatCount - 1;
        }
        return key;
    }
}

// The rows of the model that hold text, as they were left, into the console the
// program was started from.
void writeScreenTextBehind() {
    int lastRow = 0;
    for (int row = 1; row <= SCREEN_ROWS; ++row) {
        if (screenRowText(row).find_first_not_of(' ') != std::string_view::npos) {
            lastRow = row;
        }
    }
    std::wstring out;
    for (int row = 1; row <= lastRow; ++row) {
        const std::string_view text = screenRowText(row);
        const std::size_t end = text.find_last_not_of(' ');
        if (end != std::string_view::npos) {
            for (std::size_t i = 0; i <= end; ++i) {
                out += shownCharacter(screen(), row - 1, static_cast<int>(i));
            }
        }
        out += L"\r\n";
    }
    DWORD written = 0;
    WriteConsoleW(console.originalOutput, out.data(), static_cast<DWORD>(out.size()), &written, nullptr);
}

}  // namespace

bool consoleStart() {
    console.input = GetStdHandle(STD_INPUT_HANDLE);
    console.originalOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    if (GetConsoleMode(console.input, &console.originalInputMode) == 0 ||
        GetConsoleMode(console.originalOutput, &console.originalOutputMode) == 0) {
        std::fprintf(stderr, "pelnocfg: standard input and output must be a console\n");
        return false;
    }
    GetConsoleCursorInfo(console.originalOutput, &console.originalCursor);
    console.originalInputCodePage = GetConsoleCP();
    console.originalOutputCodePage = GetConsoleOutputCP();
    // An empty title answers 0 with no error; a console without a title fails.
    console.originalTitle.assign(TITLE_MAX, L'\0');
    SetLastError(0);
    const DWORD titleLength = GetConsoleTitleW(console.originalTitle.data(), TITLE_MAX);
    console.titleKnown = titleLength > 0 || GetLastError() == 0;
    console.originalTitle.resize(titleLength < TITLE_MAX ? titleLength : TITLE_MAX - 1);
    console.titleChanged = false;

    // A screen buffer of the program's own, so that the console's own contents and
    // scrollback come back untouched at the end, as a terminal's alternate screen does.
    console.output = CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                               nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
    console.ownBuffer = console.output != INVALID_HANDLE_VALUE && SetConsoleActiveScreenBuffer(console.output) != 0;
    if (!console.ownBuffer) {
        if (console.output != INVALID_HANDLE_VALUE) {
            CloseHandle(console.output);
        }
        console.output = console.originalOutput;
    }
    console.active = true;
    // No line editing, no echo, no Ctrl-C handling by the console, no mouse selection:
    // every key comes to the program; resizes come as events.
    SetConsoleMode(console.input, ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS);
    SetConsoleMode(console.output, ENABLE_PROCESSED_OUTPUT);
    // The program's character set, for whatever narrow text reaches the console.
    SetConsoleCP(437);
    SetConsoleOutputCP(437);
    if (console.wake == nullptr) {
        console.wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    }
    console.breaksPending = 0;
    SetConsoleCtrlHandler(onConsoleControl, TRUE);
    console.presented = false;
    console.tooSmall = false;
    console.cursorVisible = true;  // so that the first present sets it either way
    console.cursorSize = 0;
    console.cursorColumn = -1;
    console.cursorRow = -1;
    console.repeatsLeft = 0;
    clearBuffer();
    setKeySource([](void*) { return readConsoleDosKey(); }, nullptr);
    setNameGlyphs(nameGlyphsOf);
    return true;
}

void consoleStop() {
    if (!console.active) {
        return;
    }
    present();
    restoreConsole();
    SetConsoleCtrlHandler(onConsoleControl, FALSE);
    writeScreenTextBehind();
    setNameGlyphs(nullptr);
    nameRuns.clear();
}

bool readConsoleKeyEvent(ConsoleKeyEvent* event, int timeoutMs) {
    const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(timeoutMs < 0 ? 0 : timeoutMs);
    for (;;) {
        present();
        DWORD wait = INFINITE;
        if (timeoutMs >= 0) {
            const ULONGLONG now = GetTickCount64();
            wait = now >= deadline ? 0 : static_cast<DWORD>(deadline - now);
        }
        if (console.breaksPending > 0) {
            --console.breaksPending;
            if (console.tooSmall) {
                leaveFromNotice();
            }
            *event = ConsoleKeyEvent{true, 1, VKEY_CANCEL, 0, 3, 0};
            return true;
        }
        const HANDLE handles[] = {console.input, console.wake};
        const DWORD ready = WaitForMultipleObjects(2, handles, FALSE, wait);
        if (ready == WAIT_TIMEOUT) {
            return false;
        }
        if (ready == WAIT_OBJECT_0 + 1) {
            continue;  // Ctrl-Break
        }
        INPUT_RECORD record;
        DWORD count = 0;
        if (ready != WAIT_OBJECT_0 || ReadConsoleInputW(console.input, &record, 1, &count) == 0) {
            return false;
        }
        if (count == 0) {
            continue;
        }
        if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) {
            console.presented = false;  // drawn anew at its new size on the next turn
            continue;
        }
        if (record.EventType != KEY_EVENT) {
            continue;
        }
        if (console.tooSmall) {
            // The user cannot see what a key would act on; Ctrl-C is the way out.
            if (record.Event.KeyEvent.bKeyDown != 0 && record.Event.KeyEvent.uChar.UnicodeChar == 3) {
                leaveFromNotice();
            }
            continue;
        }
        copyKeyEvent(record.Event.KeyEvent, event);
        if (keyEventFilter != nullptr && keyEventFilter(*event)) {
            continue;
        }
        return true;
    }
}

void setKeyEventFilter(KeyEventFilter filter) { keyEventFilter = filter; }

void consoleShowTitle(const wchar_t* title) {
    if (!console.active || !console.titleKnown) {
        return;
    }
    if (SetConsoleTitleW(title) != 0) {
        console.titleChanged = true;
    }
}
