#include "app/program.h"

#include "app/commandline.h"
#include "app/commands.h"

#include "config/configplace.h"
#include "config/loadfile.h"
#include "config/vocabulary.h"
#include "config/writer.h"
#include "platform/commandline.h"
#include "platform/errorreport.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "platform/session.h"
#include "platform/signalhold.h"
#include "platform/textfile.h"
#include "platform/win32mode.h"
#include "ui/cursorshape.h"
#include "ui/editkey.h"
#include "ui/frame.h"
#include "ui/profilelist.h"

namespace {

constexpr const char* BANNER_AUTHORS = "(c) 2026 the pelnocfg authors";
constexpr const char* BANNER_WARNING =
    "\r\nWARNING:\r\nThis Program is still in beta\r\nstate and may contain errors.\r\nIt is recommended to "
    "backup\r\nyour files before using this\r\nprogram.\r\n\r\n[ENTER ] Run PelnoCfg\r\n[ESCAPE] Exit\r\n";

// Exit status when the file found is being edited by another pelnocfg.
constexpr int EXIT_FILE_IN_USE = 1;

// The profile list decides: on Save the file is written, and the outcome is the
// writer's; on Don't Save nothing is written. Then the backup goes, or stays because
// saving failed and is named.
void editConfiguration(Configuration* configuration) {
    // While the user edits, nothing has been written and the backup is only a copy of
    // pelno.ini: a signal that ends the run takes it away, as "Don't Save" would.
    deleteOnTermination(BACKUP_FILE_NAME);
    const int answer = runProfileList(configuration);
    // From here a signal waits until the file is saved (or not) and the backup deleted
    // (or named), so that a kill never leaves the backup of a file saved whole, nor
    // takes away the one that holds the previous contents after a failed save.
    holdTerminationSignals();
    deleteOnTermination(nullptr);
    const int outcome = answer == 1 ? saveConfiguration(configuration) : 1;
    freeConfiguration(configuration);
    if (outcome == 1) {
        removeBackup();
    } else {
        consolePrint("\r\n\r\nPrevious contents of Config File are\r\nbacked up in %s.", BACKUP_FILE_NAME);
    }
    releaseTerminationSignals();
}

}  // namespace

int takeCommandLine(int argc, char** argv) {
    const CommandLine commandLine = parseCommandLine(argc, argv, SLASH_OPTIONS);
    switch (commandLine.action) {
        case COMMAND_EDIT:
            break;
        case COMMAND_CHECK:
        case COMMAND_LIST:
        case COMMAND_GET:
        case COMMAND_SET:
        case COMMAND_IMPORT:
            return runCommand(commandLine);
        default:
            return answerCommandLine(commandLine);
    }
    win32Mode = commandLine.win32;
    configFileOperand = commandLine.file;
    return -1;
}

int showBanner() {
    consolePrint("%s\r\n", PROGRAM_TITLE);
    consolePrint("%s\r\n", BANNER_AUTHORS);
    if (win32Mode) {
        consolePrint("\r\nWin32 Compatibility Mode enabled.\r\n");
    }
    consolePrint("%s", BANNER_WARNING);
    for (;;) {
        const EditKey key = readEditKey();
        if (key == EDIT_ENTER) {
            return 1;
        }
        if (key == EDIT_ESCAPE) {
            return 0;
        }
    }
}

void removeBackup() {
    if (!deleteFile(BACKUP_FILE_NAME)) {
        reportError("\r\nError Removing Temp File:\r\n");
    }
}

int runSession() {
    saveCursorShape();
    setCursorShape(CURSOR_HIDDEN);
    clearScreen();
    setTextColor(COLOUR_LIGHT_GREY);
    bool inUse = false;
    if (showBanner() == 1) {
        Configuration* configuration = loadConfiguration(&inUse);
        if (configuration != nullptr) {
            showFileInTitle(configFilePath());
            editConfiguration(configuration);
        }
    }
    setCursorShape(0);
    setTextColor(COLOUR_LIGHT_GREY);
    consolePrint("\r\n\r\nPress any key to continue...\r\n");
    readKey();
    releaseFileLock();
    return inUse ? EXIT_FILE_IN_USE : 0;
}

int runProgram(int argc, char** argv) {
    const int answered = takeCommandLine(argc, argv);
    if (answered >= 0) {
        return answered;
    }
    if (!startConsoleSession()) {
        return 1;
    }
    const int status = runSession();
    stopConsoleSession();
    return status;
}
