#include "config/loadfile.h"

#include <cerrno>
#include <cstdint>

#include "config/configplace.h"
#include "config/reader.h"
#include "config/vocabulary.h"
#include "platform/cardsearch.h"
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
        closeTextFile(backupFile);
        return false;
    }
    if (!finishBackup(backupFile)) {
        return false;
    }
    return judgeEndOfInput(configuration, read);
}

// With both files still open: what the reading holds beside the profiles, which the
// profile list keeps free so that the file it saves loads again.
void noteLoadReserve(Configuration* configuration) {
    const std::size_t held = heapUse().inUse;
    const std::size_t profiles = profileHeapBytes(configuration);
    configuration->loadReserve = static_cast<uint32_t>(held > profiles ? held - profiles : 0);
}

enum OpenOutcome { OPEN_NONE_FOUND, OPEN_TAKEN, OPEN_REFUSED, OPEN_IN_USE, OPEN_SEVERAL_CARDS };

// Opens the file at one place and takes the editor's lock on it. A file that another
// editor replaced between the open and the lock is opened again.
OpenOutcome openPlace(const char* path, TextFile** found) {
    constexpr int ATTEMPTS = 4;
    for (int attempt = 0; attempt < ATTEMPTS; ++attempt) {
        bool notRegular = false;
        TextFile* file = openTextFile(path, "r", &notRegular);
        if (file == nullptr) {
            if (notRegular) {
                // A directory, FIFO or device stands there: found, but not a file to read.
                reportError(READ_ERROR_HEAD);
                return OPEN_REFUSED;
            }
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
TextFile* openElsewhere(const char* path, OpenOutcome* outcome) {
    consolePrint("\r\nTrying %s...", path);
    TextFile* file = nullptr;
    *outcome = openPlace(path, &file);
    if (*outcome == OPEN_TAKEN) {
        configFileElsewhere = path;
    }
    return file;
}

// The first place whose file opens, with its outcome: none found, or the file found
// cannot be used (the report is made then). The FILE named is the one place; without
// it, the search list, then the device's card when the list holds no file.
TextFile* openConfigFile(OpenOutcome* outcome) {
    configFileElsewhere = nullptr;
    *outcome = OPEN_NONE_FOUND;
    if (configFileOperand != nullptr) {
        return openElsewhere(configFileOperand, outcome);
    }
    for (int index = 0; index < CONFIG_SEARCH_PATH_COUNT; ++index) {
        consolePrint("\r\nTrying %s...", configSearchPaths[index]);
        TextFile* file = nullptr;
        *outcome = openPlace(configSearchPaths[index], &file);
        if (*outcome == OPEN_TAKEN) {
            configPathIndex = static_cast<uint16_t>(index);
            return file;
        }
        if (*outcome != OPEN_NONE_FOUND) {
            return nullptr;
        }
    }
    const int cards = findCards();
    if (cards == 1) {
        return openElsewhere(foundCardPath(0), outcome);
    }
    if (cards > 1) {
        consolePrint("\r\n\r\nError: Config File found on several cards:\r\n");
        for (int card = 0; card < cards; ++card) {
            consolePrint("  %s\r\n", foundCardPath(card));
        }
        consolePrint("Name the one to edit on the command line:\r\npelnocfg FILE\r\n");
        *outcome = OPEN_SEVERAL_CARDS;
    }
    return nullptr;
}

}  // namespace

Configuration* loadConfiguration(bool* inUse) {
    if (inUse != nullptr) {
        *inUse = false;
    }
    consolePrint("\r\nOpening Config File");
    OpenOutcome outcome = OPEN_NONE_FOUND;
    TextFile* iniFile = openConfigFile(&outcome);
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
        return nullptr;
    }
    TextFile* backupFile = openBackupFile(BACKUP_FILE_NAME, iniFile, configFilePath());
    if (backupFile == nullptr) {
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

    LinesRead read{};
    Configuration* configuration = readConfiguration(iniFile, backupFile, &read);
    bool loaded = false;
    if (configuration != nullptr) {
        noteLoadReserve(configuration);
        loaded = finishReading(configuration, read, iniFile, backupFile);
    } else {
        closeTextFile(backupFile);
    }
    closeTextFile(iniFile);
    if (!loaded) {
        freeConfiguration(configuration);
        // A file too large for the memory is refused whole: a part of it is no backup.
        if (read.outOfMemory) {
            deleteFile(BACKUP_FILE_NAME);
        }
        return nullptr;
    }
    return configuration;
}
