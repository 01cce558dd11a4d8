/*
 * Translates line ends on top of stdio streams. The three writing calls all end in putTranslated,
 * which gathers short runs on the stack before handing them to the stream. Reading goes through
 * readTextChars, which takes bytes from a block held in the TextFile and refills it when it is
 * used up. closeTextFile frees the object, so its pointer must not be used afterwards.
 */
#include "platform/textfile.h"

#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <new>
#include <string>

namespace {

constexpr char END_OF_FILE_MARK = 0x1A;

constexpr std::size_t STAGE_BYTES = 256;

bool putRaw(std::FILE* stream, const char* bytes, std::size_t length) {
    return length == 0 || std::fwrite(bytes, 1, length, stream) == length;
}

// Writes text with every "\n" turned into CR LF. Short runs are gathered in a small
// stage, so that a line costs one stream write. Answers false on a failed write.
bool putTranslated(std::FILE* stream, const char* text, std::size_t length) {
    char stage[STAGE_BYTES];
    std::size_t staged = 0;
    const char* end = text + length;
    while (text < end) {
        const void* found = std::memchr(text, '\n', static_cast<std::size_t>(end - text));
        const char* stop = found != nullptr ? static_cast<const char*>(found) : end;
        const auto run = static_cast<std::size_t>(stop - text);
        const std::size_t needed = run + (found != nullptr ? 2 : 0);
        // The line end counts in needed, so a staged run always has its CR LF with it. With 250
        // bytes staged, a run of 5 and its line end make 257, over 256, and the 250 go out first.
        if (staged + needed > STAGE_BYTES) {
            if (!putRaw(stream, stage, staged)) {
                return false;
            }
            staged = 0;
        }
        // A run too long for the stage goes straight to the stream. The stage was emptied just
        // above, so the bytes stay in order.
        if (needed > STAGE_BYTES) {
            if (!putRaw(stream, text, run) || (found != nullptr && !putRaw(stream, "\r\n", 2))) {
                return false;
            }
        } else {
            std::memcpy(stage + staged, text, run);
            staged += run;
            if (found != nullptr) {
                stage[staged++] = '\r';
                stage[staged++] = '\n';
            }
        }
        text = found != nullptr ? stop + 1 : end;
    }
    return putRaw(stream, stage, staged);
}

}  // namespace

TextFile* openTextFile(const char* path, const char* mode) {
    const bool writing = mode[0] == 'w';
    std::FILE* stream = std::fopen(path, writing ? "wb" : "rb");
    if (stream == nullptr) {
        return nullptr;
    }
    auto* file = new (std::nothrow) TextFile;
    if (file == nullptr) {
        std::fclose(stream);
        errno = ENOMEM;
        return nullptr;
    }
    file->stream = stream;
    file->ended = false;
    // Equal positions mean an empty block, so the first read fills it.
    file->readNext = 0;
    file->readFilled = 0;
    if (!writing) {
        // The block above is the only buffer a reading file needs.
        std::setvbuf(stream, nullptr, _IONBF, 0);
    }
    return file;
}

char* readTextLine(TextFile* file, char* buffer, int size) {
    return readTextChars(file, buffer, size) > 0 ? buffer : nullptr;
}

namespace {

bool refillBlock(TextFile* file) {
    file->readNext = 0;
    file->readFilled = std::fread(file->readBlock, 1, TEXT_READ_BLOCK, file->stream);
    return file->readFilled > 0;
}

}  // namespace

int readTextChars(TextFile* file, char* buffer, int size) {
    // One byte is kept for the terminator, so a smaller size has room for no character; the buffer
    // is left untouched then.
    if (size < 2) {
        return 0;
    }
    const auto room = static_cast<std::size_t>(size - 1);
    std::size_t count = 0;
    // The flag stays in the file: after a 0x1A byte every later call stores nothing, even if the
    // block holds more.
    bool lineDone = file->ended;
    while (!lineDone && count < room) {
        // At the end of the input the characters gathered so far are still handed out, as a last
        // line without its line feed.
        if (file->readNext == file->readFilled && !refillBlock(file)) {
            break;
        }
        const char* next = file->readBlock + file->readNext;
        const char* const filled = file->readBlock + file->readFilled;
        while (next < filled && count < room) {
            const char c = *next++;
            // A dropped CR takes no room: "ab\r\n" read with size 4 gives "ab\n" and the answer 3.
            if (c == '\r') {
                continue;
            }
            if (c == END_OF_FILE_MARK) {
                file->ended = true;
                lineDone = true;
                break;
            }
            buffer[count++] = c;
            if (c == '\n') {
                lineDone = true;
                break;
            }
        }
        file->readNext = static_cast<std::size_t>(next - file->readBlock);
    }
    buffer[count] = '\0';
    return static_cast<int>(count);
}

int writeText(TextFile* file, const char* text) { return writeTextChars(file, text, std::strlen(text)); }

int writeTextChars(TextFile* file, const char* text, std::size_t length) {
    return putTranslated(file->stream, text, length) ? 0 : -1;
}

int printText(TextFile* file, const char* format, ...) {
    char small[512];
    va_list args;
    va_start(args, format);
    // The first vsnprintf uses up args, so the full-size pass needs a copy made before it.
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (length < 0) {
        va_end(again);
        return -1;
    }
    bool written = false;
    // vsnprintf answers the full length even when it cuts the text: 511 characters fit with their
    // terminator, 512 take the heap path.
    if (static_cast<std::size_t>(length) < sizeof small) {
        written = putTranslated(file->stream, small, static_cast<std::size_t>(length));
    } else {
        std::string large(static_cast<std::size_t>(length) + 1, '\0');
        std::vsnprintf(large.data(), large.size(), format, again);
        written = putTranslated(file->stream, large.data(), static_cast<std::size_t>(length));
    }
    va_end(again);
    return written ? length : -1;
}

int textFileError(const TextFile* file) { return std::ferror(file->stream) != 0 ? 1 : 0; }

int syncTextFile(TextFile* file) {
    // fsync reaches only what the system already has, so the stream's own buffer must go out
    // first.
    if (std::fflush(file->stream) != 0) {
        return 1;
    }
    return fsync(fileno(file->stream)) != 0 ? 1 : 0;
}

int closeTextFile(TextFile* file) {
    const int result = std::fclose(file->stream);
    const int savedErrno = errno;
    delete file;
    errno = savedErrno;
    return result != 0 ? 1 : 0;
}

int deleteFile(const char* path) { return std::remove(path) != 0 ? 1 : 0; }
