#include "platform/textfile.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "platform/bytescan.h"

struct TextFile {
    std::FILE* stream;  // unbuffered: the block below is the file's only buffer
    bool writing;
    bool ended;  // a 0x1A byte was read: the file ends there
    // Lines go through this block rather than through the stream one at a time, which
    // keeps a large file's lines cheap. Reading: the bytes from next to filled are not
    // handed out yet. Writing: the first filled bytes wait to be written.
    std::size_t next;
    std::size_t filled;
    char block[TEXT_READ_BLOCK];
};

namespace {

constexpr char END_OF_FILE_MARK = 0x1A;

// Hands the block to the system. False when that fails (errno and the stream's error
// flag tell why); the bytes are dropped either way.
bool flushBlock(TextFile* file) {
    const std::size_t length = file->filled;
    file->filled = 0;
    return length == 0 || std::fwrite(file->block, 1, length, file->stream) == length;
}

// Copies length bytes into the block, handing it on whenever it is full.
bool putBytes(TextFile* file, const char* bytes, std::size_t length) {
    while (length > 0) {
        if (file->filled == TEXT_READ_BLOCK && !flushBlock(file)) {
            return false;
        }
        const std::size_t room = TEXT_READ_BLOCK - file->filled;
        const std::size_t part = length < room ? length : room;
        std::memcpy(file->block + file->filled, bytes, part);
        file->filled += part;
        bytes += part;
        length -= part;
    }
    return true;
}

// Writes text with every "\n" turned into CR LF. Answers false on a failed write.
bool putTranslated(TextFile* file, const char* text, std::size_t length) {
    // A line, short and with its line feed at the end, is translated straight into the
    // block when it surely fits: cheaper than looking for the line feed with a call.
    if (TEXT_READ_BLOCK - file->filled >= 2 * length) {
        char* out = file->block + file->filled;
        const char* const end = text + length;
        // Eight bytes at a time up to the next line feed; whole words are stored, what
        // lies past the line feed is written over next.
        while (end - text >= static_cast<std::ptrdiff_t>(sizeof(uint64_t))) {
            const uint64_t word = loadWord(text);
            std::memcpy(out, &word, sizeof word);
            const uint64_t lineFeeds = bytesEqual(word, '\n');
            if (lineFeeds == 0) {
                text += sizeof word;
                out += sizeof word;
                continue;
            }
            const int before = firstMarked(lineFeeds);
            text += before + 1;
            out += before;
            *out++ = '\r';
            *out++ = '\n';
        }
        for (; text < end; ++text) {
            if (*text == '\n') {
                *out++ = '\r';
            }
            *out++ = *text;
        }
        file->filled = static_cast<std::size_t>(out - file->block);
        return true;
    }
    const char* const end = text + length;
    while (text < end) {
        const void* found = std::memchr(text, '\n', static_cast<std::size_t>(end - text));
        const char* stop = found != nullptr ? static_cast<const char*>(found) : end;
        if (!putBytes(file, text, static_cast<std::size_t>(stop - text))) {
            return false;
        }
        if (found == nullptr) {
            break;
        }
        if (TEXT_READ_BLOCK - file->filled < 2 && !flushBlock(file)) {
            return false;
        }
        file->block[file->filled++] = '\r';
        file->block[file->filled++] = '\n';
        text = stop + 1;
    }
    return true;
}

bool refillBlock(TextFile* file) {
    file->next = 0;
    file->filled = std::fread(file->block, 1, TEXT_READ_BLOCK, file->stream);
    return file->filled > 0;
}

// Line feed, carriage return and the end mark are the bytes a read stops at; all of
// them are below 0x1B, so one comparison passes over every other byte.
constexpr unsigned char LOWEST_ORDINARY_BYTE = 0x1B;

bool isSpecialByte(char c) {
    return static_cast<unsigned char>(c) < LOWEST_ORDINARY_BYTE && (c == '\n' || c == '\r' || c == END_OF_FILE_MARK);
}

// Copies the bytes from p up to limit that need no look to out, eight at a time while
// eight are there, and stops at the first byte that does (or at limit). Whole words are
// stored even when a special byte stands in them: the caller's buffer has room for
// everything up to limit, and what follows the stop is written over or cut off.
void copyOrdinary(const char*& p, const char* limit, char*& out) {
    while (limit - p >= static_cast<std::ptrdiff_t>(sizeof(uint64_t))) {
        const uint64_t word = loadWord(p);
        std::memcpy(out, &word, sizeof word);
        const uint64_t marks = bytesBelow(word, LOWEST_ORDINARY_BYTE);
        if (marks == 0) {
            p += sizeof word;
            out += sizeof word;
            continue;
        }
        const int ordinary = firstMarked(marks);
        p += ordinary;
        out += ordinary;
        if (isSpecialByte(*p)) {
            return;
        }
        ++p;  // a tab or another control character: an ordinary byte
        ++out;
    }
    while (p < limit && !isSpecialByte(*p)) {
        *out++ = *p++;
    }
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
    std::setvbuf(stream, nullptr, _IONBF, 0);
    file->stream = stream;
    file->writing = writing;
    file->ended = false;
    file->next = 0;
    file->filled = 0;
    return file;
}

int readTextChars(TextFile* file, char* buffer, int size) {
    if (size < 2) {
        return 0;
    }
    const auto room = static_cast<std::size_t>(size - 1);
    std::size_t count = 0;
    while (!file->ended && count < room) {
        if (file->next == file->filled && !refillBlock(file)) {
            break;
        }
        const char* p = file->block + file->next;
        const char* const filled = file->block + file->filled;
        const char* const limit = p + std::min(static_cast<std::size_t>(filled - p), room - count);
        char* out = buffer + count;
        copyOrdinary(p, limit, out);
        count = static_cast<std::size_t>(out - buffer);
        if (p == limit) {
            file->next = static_cast<std::size_t>(p - file->block);
            continue;
        }
        const char c = *p++;
        // The common CR LF is taken in one go: the carriage return is dropped.
        const bool carriageReturnLineFeed = c == '\r' && p < filled && *p == '\n' && count < room;
        if (carriageReturnLineFeed) {
            ++p;
        }
        file->next = static_cast<std::size_t>(p - file->block);
        if (c == END_OF_FILE_MARK) {
            file->ended = true;
            break;
        }
        if (c == '\n' || carriageReturnLineFeed) {
            buffer[count++] = '\n';
            break;
        }
        // Any other carriage return is dropped.
    }
    buffer[count] = '\0';
    return static_cast<int>(count);
}

int writeText(TextFile* file, const char* text) { return writeTextChars(file, text, std::strlen(text)); }

int writeTextChars(TextFile* file, const char* text, std::size_t length) {
    return putTranslated(file, text, length) ? 0 : -1;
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
        written = putTranslated(file, small, static_cast<std::size_t>(length));
    } else {
        std::string large(static_cast<std::size_t>(length) + 1, '\0');
        std::vsnprintf(large.data(), large.size(), format, again);
        written = putTranslated(file, large.data(), static_cast<std::size_t>(length));
    }
    va_end(again);
    return written ? length : -1;
}

int textFileError(const TextFile* file) { return std::ferror(file->stream) != 0 ? 1 : 0; }

int syncTextFile(TextFile* file) {
    if (file->writing && !flushBlock(file)) {
        return 1;
    }
    if (std::fflush(file->stream) != 0) {
        return 1;
    }
    return fsync(fileno(file->stream)) != 0 ? 1 : 0;
}

int closeTextFile(TextFile* file) {
    const bool flushed = !file->writing || flushBlock(file);
    int savedErrno = errno;
    const int result = std::fclose(file->stream);
    if (flushed) {
        savedErrno = errno;
    }
    delete file;
    errno = savedErrno;
    return !flushed || result != 0 ? 1 : 0;
}

int deleteFile(const char* path) { return std::remove(path) != 0 ? 1 : 0; }
