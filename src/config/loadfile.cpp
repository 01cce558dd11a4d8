#include "config/loadfile.h"

#include <cerrno>
#include <cstdint>

#include "config/configplace.h"
#include "config/reader.h"
#include "config/vocabulary.h"
#include "platform/cardsearch.h"
#include "platform/commandline.h"
#include "platform/errorreport.h"
#include "platform/heap.h"
#include "platform/screen.h"
#include "platform/textfile.h"

namespace {

// Makes the backup durable and closes it. False, after the report, when a write to it
// failed, or writing it out or closing it fails.
bool finishBackup(TextFile* backupFile) {
    const bool writeFailed = !syncTextFile(backupFile) || textFileError(backupFile);
    const int writeErrno = errno;
    const bool closeFailed = !closeTextFile(backupFile);
    if (!writeFailed && !closeFailed) {
        return true;
    }
    if (writeFailed) {
        errno = writeErrno;
    }
    reportError("\r\n\r\nError writing Temp File:\r\n");
    return false;
}

// The end-of-input tests, in order. The backup is closed here on every path.
bool finishReading(const Configuration* configuration, const LinesRead& read, TextFile* iniFile, TextFile* backupFile) {
    if (textFileError(iniFile)) {
        reportError(READ_ERROR_HEAD);
        if (backupFile != nullptr) {
            closeTextFile(backupFile);
        }
        return false;
    }
    if (backupFile != nullptr && !finishBackup(backupFile)) {
        return false;
    }
    return judgeEndOfInput(configuration, read);
}

// With both files still open: what the reading holds beside the profiles, which the
// profile list keeps free so that the file it saves loads again.
void noteLoadReserve(Configuration* configuration, bool withBackup) {
    const std::size_t held = heapUse().inUse + (withBackup ? 0 : backupHeapBytes());
    const std::size_t profiles = profileHeapBytes(configuration);
    configuration->loadReserve = static_cast<uint32_t>(held > profiles ? held - profiles : 0);
}

enum OpenOutcome { OPEN_NONE_FOUND, OPEN_TAKEN, OPEN_REFUSED, OPEN_IN_USE, OPEN_SEVERAL_CARDS };

// Where the file was looked for, and what came of it.
struct Search {
    OpenOutcome outcome;
    // The place outside the search list that was tried and did not open (the FILE
    // named, or the one card found), or nullptr; and the system's reason (its last
    // error), or 0 when it gave none.
    const char* missedElsewhere;
    int failure;
};

// Opens the file at one place and takes the editor's lock on it. A file that another
// editor replaced between the open and the lock is opened again. *failure is the
// system's reason when none opens (0 when it gave none).
OpenOutcome openPlace(const char* path, TextFile** found, int* failure) {
    constexpr int ATTEMPTS = 4;
    *failure = 0;
    for (int attempt = 0; attempt < ATTEMPTS; ++attempt) {
        bool notRegular = false;
        TextFile* file = openTextFile(path, "r", &notRegular);
        if (file == nullptr) {
            if (notRegular) {
                // A directory, FIFO or device stands there: found, but not a file to read.
                reportError(READ_ERROR_HEAD);
                return OPEN_REFUSED;
            }
            *failure = errno;
            return OPEN_NONE_FOUND;
        }
        const FileLock lock = lockTextFile(file, path);
        if (lock == FILE_LOCK_TAKEN) {
            *found = file;
            return OPEN_TAKEN;
        }
        closeTextFile(file);
        if (lock == FILE_LOCK_BUSY) {
            consolePrint("\r\n\r\nError: Config File is being edited\r\nby another pelnocfg!\r\n");
            return OPEN_IN_USE;
        }
        if (lock == FILE_LOCK_FOREIGN) {
            consolePrint("\r\n\r\nError: Config File is locked\r\nby another program!\r\n");
            return OPEN_IN_USE;
        }
    }
    return OPEN_NONE_FOUND;
}

// A place that is not in the search list: the FILE named, or the one card found.
TextFile* openElsewhere(const char* path, Search* search) {
    consolePrint("\r\nTrying ");
    consoleWriteName(path);
    consolePrint("...");
    TextFile* file = nullptr;
    search->outcome = openPlace(path, &file, &search->failure);
    if (search->outcome == OPEN_TAKEN) {
        configFileElsewhere = path;
    } else if (search->outcome == OPEN_NONE_FOUND) {
        search->missedElsewhere = path;
    }
    return file;
}

// The first place whose file opens, with the search's outcome: none found, or the file
// found cannot be used (the report is made then). The FILE named is the one place;
// without it, the search list, then the device's card when the list holds no file.
TextFile* openConfigFile(Search* search) {
    configFileElsewhere = nullptr;
    *search = Search{OPEN_NONE_FOUND, nullptr, 0};
    if (configFileOperand != nullptr) {
        return openElsewhere(configFileOperand, search);
    }
    for (int index = 0; index < CONFIG_SEARCH_PATH_COUNT; ++index) {
        consolePrint("\r\nTrying ");
        consoleWriteName(configSearchPaths[index]);
        consolePrint("...");
        TextFile* file = nullptr;
        search->outcome = openPlace(configSearchPaths[index], &file, &search->failure);
        if (search->outcome == OPEN_TAKEN) {
            configPathIndex = static_cast<uint16_t>(index);
            return file;
        }
        if (search->outcome != OPEN_NONE_FOUND) {
            return nullptr;
        }
    }
    const int cards = findCards();
    if (cards == 1) {
        return openElsewhere(foundCardPath(0), search);
    }
    if (cards > 1) {
        printCardsFound();
        search->outcome = OPEN_SEVERAL_CARDS;
    }
    return nullptr;
}

// What follows the message of a file not found: why the FILE named or the card found
// did not open; or where the search looked beyond the places above (each medium's or
// drive's place, or the folders no medium is mounted under) and how to name the file.
void printWhatWasTried(const Search& search) {
    if (search.missedElsewhere != nullptr) {
        if (search.failure != 0) {
            errno = search.failure;
            reportError(search.missedElsewhere);
        }
        return;
    }
    printCardPlacesLookedIn();
    consolePrint("Name the file on the command line: %s FILE\r\n", COMMAND_NAME);
}

// A UTF-8 byte order mark, which some editors put at the start of a file.
constexpr char BYTE_ORDER_MARK[] = "\xEF\xBB\xBF";
constexpr std::size_t BYTE_ORDER_MARK_LENGTH = sizeof BYTE_ORDER_MARK - 1;

// A byte order mark at the start of the file is read as if it were not there; the
// backup keeps it, so that it holds the file's bytes as they were.
void passOverByteOrderMark(TextFile* iniFile, TextFile* backupFile) {
    if (passOverLeadingBytes(iniFile, BYTE_ORDER_MARK, BYTE_ORDER_MARK_LENGTH)) {
        writeTextChars(backupFile, BYTE_ORDER_MARK, BYTE_ORDER_MARK_LENGTH);
    }
}

}  // namespace

namespace {

Configuration* load(bool* inUse, bool withBackup) {
    if (inUse != nullptr) {
        *inUse = false;
    }
    consolePrint("\r\nOpening Config File");
    Search search{};
    TextFile* iniFile = openConfigFile(&search);
    const OpenOutcome outcome = search.outcome;
    if (outcome == OPEN_IN_USE && inUse != nullptr) {
        *inUse = true;
    }
    if (outcome == OPEN_REFUSED || outcome == OPEN_IN_USE || outcome == OPEN_SEVERAL_CARDS) {
        return nullptr;
    }
    if (iniFile == nullptr) {
        consolePrint(
            "\r\n\r\nError: Cannot find/open Config File!\r\nPut pelno.ini into one of the places\r\n"
            "above and restart.\r\n");
        printWhatWasTried(search);
        return nullptr;
    }
    TextFile* backupFile = withBackup ? openBackupFile(BACKUP_FILE_NAME, iniFile, configFilePath()) : nullptr;
    if (withBackup && backupFile == nullptr) {
        if (errno == TEXT_HELD_BY_ANOTHER) {
            // Another pelnocfg edits from this directory; it said so.
            if (inUse != nullptr) {
                *inUse = true;
            }
            closeTextFile(iniFile);
            return nullptr;
        }
        reportError("\r\n\r\nError creating Temp File:\r\n");
        consoleWriteGlyphs(fullFileName(BACKUP_FILE_NAME));
        consolePrint(" cannot be made.\r\nStart pelnocfg from a directory you can write.\r\n");
        closeTextFile(iniFile);
        return nullptr;
    }
    consolePrint("OK!\r\nParsing File...");
    passOverByteOrderMark(iniFile, backupFile);

    LinesRead read{};
    Configuration* configuration = readConfiguration(iniFile, backupFile, &read);
    bool loaded = false;
    if (configuration != nullptr) {
        noteLoadReserve(configuration, backupFile != nullptr);
        loaded = finishReading(configuration, read, iniFile, backupFile);
    } else if (backupFile != nullptr) {
        closeTextFile(backupFile);
    }
    closeTextFile(iniFile);
    if (!loaded) {
        freeConfiguration(configuration);
        // A file too large for the memory is refused whole: a part of it is no backup.
        if (read.outOfMemory && withBackup) {
            deleteFile(BACKUP_FILE_NAME);
        }
        return nullptr;
    }
    return configuration;
}

}  // namespace

Configuration* loadConfiguration(bool* inUse) { return load(inUse, true); }

Configuration* loadConfigurationWithoutBackup(bool* inUse) { return load(inUse, false); }
