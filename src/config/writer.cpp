#include "config/writer.h"

#include "platform/errorreport.h"
#include "platform/screen.h"
#include "platform/signalhold.h"
#include "platform/textfile.h"

namespace {

constexpr const char* WRITE_FAILED = "\r\n\r\nError writing Config File:\r\n";

// A line written when its field is not 0; the field indexes the line's word table.
struct ModeLine {
    const char* key;
    uint8_t Profile::*field;
    const char* const* words;
};

constexpr ModeLine modeLines[] = {
    {"ScreenScale", &Profile::scaleMode, scaleModeNames},
    {"ScreenUpdate", &Profile::updateMode, updateModeNames},
};

// A touch-pad line, written when its bit is set in tpmMask. Right comes before left.
struct TouchPadLine {
    uint16_t bit;
    const char* key;
    uint8_t Profile::*field;
    const char* const* words;
};

constexpr TouchPadLine touchPadLines[] = {
    {TPM_SCROLL, "TPMScroll", &Profile::tpmScroll, booleanNames},
    {TPM_TAP, "TPMTap", &Profile::tpmTap, booleanNames},
    {TPM_RIGHT, "TPMRight", &Profile::tpmRight, bindingKeyNames},
    {TPM_LEFT, "TPMLeft", &Profile::tpmLeft, bindingKeyNames},
};

// Scan codes of ordinary keys take two digits, extended ones four, high byte first.
int writeBinding(TextFile* file, const Profile& profile, int binding) {
    const unsigned high = profile.scanHigh[binding];
    const unsigned low = profile.scanLow[binding];
    if (high != 0) {
        return printText(file, "%s=%.2X%.2X\n", bindingKeyNames[binding], high, low);
    }
    return printText(file, "%s=%.2X\n", bindingKeyNames[binding], low);
}

// One formatted write per line; false at the first one that fails.
bool writeProfile(TextFile* file, const Profile& profile) {
    if (printText(file, "[%s]\n", profile.name) < 0) {
        return false;
    }
    for (const ModeLine& line : modeLines) {
        const uint8_t mode = profile.*line.field;
        if (mode != 0 && printText(file, "%s=%s\n", line.key, line.words[mode]) < 0) {
            return false;
        }
    }
    for (int binding = 0; binding < BINDING_COUNT; ++binding) {
        if ((profile.keyMask & (1U << binding)) != 0 && writeBinding(file, profile, binding) < 0) {
            return false;
        }
    }
    for (const TouchPadLine& line : touchPadLines) {
        if ((profile.tpmMask & line.bit) != 0 &&
            printText(file, "%s=%s\n", line.key, line.words[profile.*line.field]) < 0) {
            return false;
        }
    }
    return printText(file, "\n") >= 0;
}

bool writeSections(TextFile* file, const Configuration& configuration) {
    if (printText(file, "[Pelno]\nLogFile=%s\n\n", configuration.logFile) < 0) {
        return false;
    }
    for (uint32_t slot = 0; slot < configuration.profileCount; ++slot) {
        if (!writeProfile(file, *configuration.profiles[slot])) {
            return false;
        }
    }
    return true;
}

// Deletes the file and writes it anew. Each failure is reported here.
int replaceFile(const Configuration& configuration, const char* path) {
    if (deleteFile(path) != 0) {
        reportError("\r\nError removin Config File:\r\n");
        return 0;
    }
    TextFile* file = openTextFile(path, "w");
    if (file == nullptr) {
        reportError("\r\n\r\nError opening Config File:\r\n");
        return 0;
    }
    // The save only counts once the text is on the disk itself, not in a cache that a
    // power cut would lose; the backup is deleted on the strength of it.
    if (!writeSections(file, configuration) || syncTextFile(file) != 0) {
        reportError(WRITE_FAILED);
        closeTextFile(file);
        return 0;
    }
    if (closeTextFile(file) != 0) {
        reportError(WRITE_FAILED);
        return 0;
    }
    return 1;
}

}  // namespace

int saveConfiguration(const Configuration* configuration) {
    consolePrint("\r\nSaving configuration...");
    // Between the delete and the close the only whole copy is the backup: a kill in
    // that stretch waits until the new file is complete (or the failure is known).
    holdTerminationSignals();
    const int saved = replaceFile(*configuration, configSearchPaths[configPathIndex]);
    releaseTerminationSignals();
    if (saved != 0) {
        consolePrint("OK!\r\n");
    }
    return saved;
}
