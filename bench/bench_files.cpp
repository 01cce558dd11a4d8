#include "bench_files.h"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace {

// The generator's loop of 12 and its remainders by 12 rely on this length.
const char* const keyNames[] = {"KEY_UP", "KEY_DOWN", "KEY_LEFT", "KEY_RIGHT", "KEY_A",     "KEY_B",
                                "KEY_X",  "KEY_Y",    "KEY_L",    "KEY_R",     "KEY_START", "KEY_SELECT"};
const char* const scaleWords[] = {"Zoom", "Scale", "Jitter"};
const char* const updateWords[] = {"15FPS", "30FPS", "60FPS"};
const char* const booleanWords[] = {"FALSE", "TRUE"};

// Two digits up to 0xFF, four above: 0x15 gives "15" and 0xE010 gives "E010". The generator's
// codes end at 0xE04F, well within the buffer.
std::string hexCode(int value) {
    char text[8];
    std::snprintf(text, sizeof text, value > 0xFF ? "%04X" : "%02X", value);
    return text;
}

void failWith(const std::string& what) { throw std::runtime_error(what); }

std::string environmentOr(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    // A variable set to nothing counts as unset. The result is a copy, so the fallback need only
    // live through the call.
    return value != nullptr && value[0] != '\0' ? value : fallback;
}

// Writes out what the stream buffers and puts it on the disk, as the program's own
// files are: fsync, or FlushFileBuffers on Windows. False on failure.
bool flushDurably(std::FILE* file) {
    // Must come first: the sync below covers only what has already left the stream's own buffer.
    if (std::fflush(file) != 0) {
        return false;
    }
#ifdef _WIN32
    return FlushFileBuffers(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)))) != 0;
#else
    return fsync(fileno(file)) == 0;
#endif
}

// Makes a new directory named pattern with its trailing XXXXXX replaced. False on failure.
bool makeUniqueDirectory(std::string& pattern) {
#ifdef _WIN32
    // The C runtime has no mkdtemp: names from the process id and the clock until one is new.
    const std::size_t stem = pattern.size() - 6;
    auto seed = static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[7];
        // The mask keeps 24 bits, which is exactly six hex digits, and each attempt moves on to
        // the next number.
        std::snprintf(suffix, sizeof suffix, "%06llx", (seed + GetCurrentProcessId() * 7919ULL + attempt) & 0xFFFFFF);
        pattern.replace(stem, 6, suffix);
        std::error_code error;
        if (std::filesystem::create_directory(pattern, error)) {
            return true;
        }
        // An existing directory answers false without an error, which is worth another name; a
        // real error would only repeat.
        if (error) {
            return false;
        }
    }
    return false;
#else
    return mkdtemp(pattern.data()) != nullptr;
#endif
}

}  // namespace

std::string generatedIniText(int profiles) {
    std::string text = "[Pelno]\r\nLogFile=pelno.log\r\n\r\n";
    // A profile stays under 300 bytes, so the text is built without being moved as it grows.
    text.reserve(static_cast<std::size_t>(profiles) * 300);
    for (int p = 0; p < profiles; ++p) {
        text += p == 0 ? "[default]" : "[p" + std::to_string(p) + "]";
        text += "\r\n";
        text += std::string("ScreenScale=") + scaleWords[p % 3] + "\r\n";
        text += std::string("ScreenUpdate=") + updateWords[p % 3] + "\r\n";
        for (int b = 0; b < 12; ++b) {
            // Ordinary keys and extended ones (0xE0 in the high byte), as a user's file has.
            const int low = 0x10 + (p * 7 + b * 5) % 0x40;
            // In each profile three of the twelve keys become extended. For p = 0, b = 0 gives
            // 0xE010 and b = 1 gives 0x15, written as KEY_UP=E010 and KEY_DOWN=15.
            const int code = (p + b) % 4 == 0 ? 0xE000 | low : low;
            text += std::string(keyNames[b]) + "=" + hexCode(code) + "\r\n";
        }
        text += std::string("TPMScroll=") + booleanWords[p % 2] + "\r\n";
        text += std::string("TPMTap=") + booleanWords[(p + 1) % 2] + "\r\n";
        text += std::string("TPMRight=") + keyNames[p % 12] + "\r\n";
        // Five places on from TPMRight, so the two never name the same key.
        text += std::string("TPMLeft=") + keyNames[(p + 5) % 12] + "\r\n";
        text += "\r\n";
    }
    return text;
}

std::string otherEditorsText(const std::string& iniText) {
    std::string text;
    text.reserve(iniText.size());
    int sections = 0;
    for (std::string line : splitLines(iniText)) {
        line.resize(line.size() - 2);  // CR LF
        if (line.starts_with("[")) {
            text += "; section " + std::to_string(sections++) + "\n";
        }
        const std::size_t equals = line.find('=');
        for (std::size_t i = 0; i < equals && i < line.size(); ++i) {
            line[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(line[i])));
        }
        text += line + "\n";
    }
    return text;
}

// Joined again, the pieces give the text back. "a\r\nb" becomes "a\r\n" and "b"; a final line end
// adds no empty line, and an empty text gives no lines.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end + 1;
        lines.push_back(text.substr(start, end - start));
        start = end;
    }
    return lines;
}

ScratchDir::ScratchDir(const std::string& base) {
    std::string pattern = base + "/pelnocfg-bench-XXXXXX";
    if (!makeUniqueDirectory(pattern)) {
        failWith("cannot make a scratch directory under " + base);
    }
    path_ = pattern;
    // Taken before the change below, since the destructor has to find its way back.
    previous_ = std::filesystem::current_path().string();
    std::filesystem::current_path(path_);
}

ScratchDir::~ScratchDir() {
    std::error_code ignored;
    // Leaving comes before removing: Windows does not remove a process's current directory, and a
    // relative path_ counts from previous_. The error codes keep the destructor from throwing.
    std::filesystem::current_path(previous_, ignored);
    std::filesystem::remove_all(path_, ignored);
}

void writeWholeFile(const std::string& path, const std::string& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    // The order matters: the flush needs the file still open, and the close comes last because it
    // can report a failure too.
    if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() || !flushDurably(file) ||
        std::fclose(file) != 0) {
        failWith("cannot write " + path);
    }
}

#ifdef _WIN32
// The inner call's string lives until the whole expression ends, by which time the outer call has
// copied it.
std::string diskBase() { return environmentOr("PELNOCFG_BENCH_DISK", environmentOr("TEMP", ".").c_str()); }
std::string ramBase() { return environmentOr("PELNOCFG_BENCH_RAM", ""); }
#else
std::string diskBase() { return environmentOr("PELNOCFG_BENCH_DISK", environmentOr("TMPDIR", "/var/tmp").c_str()); }
std::string ramBase() { return environmentOr("PELNOCFG_BENCH_RAM", "/dev/shm"); }
#endif

void stdioLineCopy(const char* from, const char* to) {
    std::FILE* in = std::fopen(from, "rb");
    std::FILE* out = std::fopen(to, "wb");
    if (in == nullptr || out == nullptr) {
        failWith("cannot open the files of the line copy");
    }
    char line[80];
    // fgets takes at most 79 characters, so a longer line crosses in pieces: 100 characters go as
    // 79 and 21. fputs stops at a zero byte, so this suits text only.
    while (std::fgets(line, sizeof line, in) != nullptr) {
        if (std::fputs(line, out) < 0) {
            failWith("line copy: write failed");
        }
    }
    if (!flushDurably(out) || std::fclose(out) != 0) {
        failWith("line copy: close failed");
    }
    std::fclose(in);
}

void stdioLineWrite(const std::vector<std::string>& lines, const char* to) {
    std::FILE* out = std::fopen(to, "wb");
    if (out == nullptr) {
        failWith("cannot open the file of the line write");
    }
    for (const std::string& line : lines) {
        if (std::fputs(line.c_str(), out) < 0) {
            failWith("line write: write failed");
        }
    }
    if (!flushDurably(out) || std::fclose(out) != 0) {
        failWith("line write: close failed");
    }
}

double fastest(const std::vector<double>& values) {
    // With no values there is no smallest element to read, so the answer is 0.
    return values.empty() ? 0 : *std::min_element(values.begin(), values.end());
}
