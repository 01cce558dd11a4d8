#include "platform/textfile.h"

#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <new>
#include <string>

namespace {

constexpr int END_OF_FILE_MARK = 0x1A;

// Writes text with every "\n" turned into CR LF. Answers false on a failed write.
bool putTranslated(std::FILE* stream, const char* text, std::size_t length) {
    const char* end = text + length;
    while (text < end) {
        const void* found = std::memchr(text, '\n', static_cast<std::size_t>(end - text));
        const char* stop = found != nullptr ? static_cast<const char*>(found) : end;
        const auto run = static_cast<std::size_t>(stop - text);
        if (run > 0 && std::fwrite(text, 1, run, stream) != run) {
            return false;
        }
        if (stop == end) {
            break;
        }
        if (std::fwrite("\r\n", 1, 2, stream) != 2) {
            return false;
        }
        text = stop + 1;
    }
    return true;
}

}  // namespace

TextFile* openTextFile(const char* path, const char* mode) {
    const bool writing = mode[0] == 'w';
    std::FILE* stream = std::fopen(path, writing ? "wb" : "rb");
    if (stream == nullptr) {
        return nullptr;
    }
    auto* file = new (std::nothrow) TextFile{stream, false};
    if (file == nullptr) {
        std::fclose(stream);
        errno = ENOMEM;
    }
    return file;
}

char* readTextLine(TextFile* file, char* buffer, int size) {
    return readTextChars(file, buffer, size) > 0 ? buffer : nullptr;
}

int readTextChars(TextFile* file, char* buffer, int size) {
    if (file->ended || size < 2) {
        return 0;
    }
    std::FILE* stream = file->stream;
    int count = 0;
    while (count < size - 1) {
        const int c = getc_unlocked(stream);
        if (c == EOF) {
            break;
        }
        if (c == END_OF_FILE_MARK) {
            file->ended = true;
            break;
        }
        if (c == '\r') {
            continue;
        }
        buffer[count++] = static_cast<char>(c);
        if (c == '\n') {
            break;
        }
    }
    buffer[count] = '\0';
    return count;
}

int writeText(TextFile* file, const char* text) { return writeTextChars(file, text, std::strlen(text)); }

int writeTextChars(TextFile* file, const char* text, std::size_t length) {
    return putTranslated(file->stream, text, length) ? 0 : -1;
}

int printText(TextFile* file, const char* format, ...) {
    char small[512];
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (length < 0) {
        va_end(again);
        return -1;
    }
    bool written = false;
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
