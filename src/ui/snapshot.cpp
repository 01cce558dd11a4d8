/*
 * Copies the whole text screen and cursor position aside, then puts them back once; a non-null
 * cells pointer is what marks a backup as present.
 */
#include "ui/snapshot.h"

#include "platform/screen.h"

int saveScreen(ScreenSnapshot& snapshot) {
    std::unique_ptr<uint8_t[], HeapBlockRelease> cells(static_cast<uint8_t*>(heapAllocate(SCREEN_BUFFER_BYTES)));
    if (!cells) {
        consolePrint("\r\nError: Out of Memory!\r\n");
        return 0;
    }
    snapshot.savedColumn = static_cast<int16_t>(cursorColumn());
    snapshot.savedRow = static_cast<int16_t>(cursorRow());
    if (readScreenRect(1, 1, SCREEN_COLUMNS, SCREEN_ROWS, cells.get()) == 0) {
        consolePrint("\r\n\r\nError: Screen Backup failed!\r\n");
        return 0;
    }
    // Ownership moves only after a successful read; on the failure path above, the local pointer
    // releases the block on return.
    snapshot.cells = std::move(cells);
    clearScreen();
    return 1;
}

void restoreScreen(ScreenSnapshot& snapshot) {
    if (!snapshot.cells) {
        return;
    }
    clearScreen();
    if (writeScreenRect(1, 1, SCREEN_COLUMNS, SCREEN_ROWS, snapshot.cells.get()) != 0) {
        moveCursor(snapshot.savedColumn, snapshot.savedRow);
    } else {
        consolePrint("\r\n\r\nError: Screen Restore failed!\r\n");
    }
    // Released even when the write failed, so a second call returns at the null check without
    // clearing the screen.
    snapshot.cells.reset();
}
