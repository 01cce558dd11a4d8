// The text mode of every build: "\n" is written as CR LF; reading drops every CR and
// ends at the first 0x1A. Lines are found with memchr and moved with memcpy, which are
// string instructions on DOS and vector code on the hosted builds, so no byte costs a
// turn of a loop of our own.
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "platform/common/textblock.h"
#include "platform/textfile.h"

namespace {

bool fail(TextBlock& block) {
    if (!block.failed) {
        block.failed = true;
        block.error = errno;
    }
    return false;
}

// Reads more bytes behind the filled ones. False when no byte was added. The file ends at
// its first TEXT_END_MARK, which is not looked for here (on DOS a look at every byte
// costs a step for each): the line readers look for it in each line they hand out, with
// bytesBeforeMark, and the lines peekTextLines' reader takes hold none.
bool readMore(TextFile* file, TextBlock& block) {
    if (block.lastRead) {
        return false;
    }
    const std::size_t before = block.filled;
    const long got = readFileBlock(file, block.bytes + before, block.size - before);
    if (got <= 0) {
        block.lastRead = true;
        if (got < 0) {
            fail(block);
        }
        return false;
    }
    block.filled = before + static_cast<std::size_t>(got);
    return true;
}

// The bytes among the length at from that stand before the file's end: all of them, or
// those before a TEXT_END_MARK, where the block then ends and no more is read.
std::size_t bytesBeforeMark(TextBlock& block, const char* from, std::size_t length) {
    const auto* mark = static_cast<const char*>(std::memchr(from, TEXT_END_MARK, length));
    if (mark == nullptr) {
        return length;
    }
    block.filled = static_cast<std::size_t>(mark - block.bytes);
    block.lastRead = true;
    return static_cast<std::size_t>(mark - from);
}

// Puts text into the block with every "\n" turned into CR LF: the run up to each line
// feed as one copy, then the pair; the block is written out whenever it has no room for
// a character and a line end.
bool putTranslated(TextFile* file, const char* text, std::size_t length) {
    TextBlock& block = textBlockOf(file);
    while (length > 0) {
        if (block.size - block.filled < 2 && !flushTextBlock(file)) {
            return false;
        }
        // Room for the run, and for CR LF in place of a line feed that ends it.
        const std::size_t most = block.size - 1 - block.filled;
        const std::size_t span = length < most ? length : most;
        const auto* lineFeed = static_cast<const char*>(std::memchr(text, '\n', span));
        const std::size_t run = lineFeed != nullptr ? static_cast<std::size_t>(lineFeed - text) : span;
        std::memcpy(block.bytes + block.filled, text, run);
        block.filled += run;
        std::size_t taken = run;
        if (lineFeed != nullptr) {
            block.bytes[block.filled++] = '\r';
            block.bytes[block.filled++] = '\n';
            ++taken;
        }
        text += taken;
        length -= taken;
    }
    return !block.failed;
}

}  // namespace

void startTextBlock(TextBlock& block, char* bytes, std::size_t size, bool writing, std::size_t spill) {
    block = TextBlock{bytes, size, 0, 0, writing ? spill : 0, writing, false, false, 0};
}

bool flushTextBlock(TextFile* file) {
    TextBlock& block = textBlockOf(file);
    const std::size_t length = block.filled;
    block.filled = 0;
    if (block.failed) {
        errno = block.error;
        return false;
    }
    return length == 0 || writeFileBlock(file, block.bytes, length) || fail(block);
}

namespace {

// The line's characters gather at its start: [start, out). Where a carriage return was
// dropped, the bytes behind it move up; the common CR LF costs one byte's move. When the
// bytes read run out within a line, the line so far moves to the start of the block and
// the next block is read behind it.
int readLineSlowly(TextFile* file, TextBlock& block, const char** line, int most) {
    std::size_t start = block.next;
    std::size_t out = start;   // the end of the characters handed out
    std::size_t scan = start;  // the first byte not looked at
    const auto wanted = static_cast<std::size_t>(most);
    for (;;) {
        const std::size_t room = wanted - (out - start);
        if (room == 0) {
            break;
        }
        if (scan == block.filled) {
            std::memmove(block.bytes, block.bytes + start, out - start);
            out -= start;
            start = 0;
            block.filled = out;
            scan = out;
            if (!readMore(file, block)) {
                break;
            }
            continue;
        }
        char* const from = block.bytes + scan;
        const std::size_t left = block.filled - scan;
        const std::size_t span = left < room ? left : room;
        const auto* lineFeed = static_cast<const char*>(std::memchr(from, '\n', span));
        std::size_t upTo = lineFeed != nullptr ? static_cast<std::size_t>(lineFeed - from) + 1 : span;
        const std::size_t beforeMark = bytesBeforeMark(block, from, upTo);
        if (beforeMark < upTo) {
            upTo = beforeMark;
            lineFeed = nullptr;  // the file ends within the line
        }
        const auto* carriageReturn = static_cast<const char*>(std::memchr(from, '\r', upTo));
        const std::size_t take = carriageReturn != nullptr ? static_cast<std::size_t>(carriageReturn - from) : upTo;
        if (out != scan) {
            std::memmove(block.bytes + out, from, take);
        }
        out += take;
        scan += take;
        if (carriageReturn == nullptr) {
            if (lineFeed != nullptr) {
                break;
            }
            continue;
        }
        ++scan;  // the carriage return is dropped
        if (carriageReturn + 1 == lineFeed) {
            block.bytes[out++] = '\n';
            ++scan;
            break;
        }
    }
    block.next = scan;
    *line = block.bytes + start;
    return static_cast<int>(out - start);
}

}  // namespace

namespace {

// Bytes as they are, with no translation, through the block: it is filled to its end
// and written out whole.
bool putRaw(TextFile* file, const char* bytes, std::size_t length) {
    TextBlock& block = textBlockOf(file);
    for (;;) {
        const std::size_t room = block.size - block.filled;
        const std::size_t part = length < room ? length : room;
        std::memcpy(block.bytes + block.filled, bytes, part);
        block.filled += part;
        if (part == length) {
            return !block.failed;
        }
        if (!flushTextBlock(file)) {
            return false;
        }
        bytes += part;
        length -= part;
    }
}

// The one file whose lines are copied (copyLinesTo), kept apart from the files: the
// data segment of the DOS build holds the heap, and every byte of a file's record
// costs it. Offsets are into the source's block, which is far below 64 KB.
struct LineCopy {
    TextFile* source;
    TextFile* copy;
    // The first byte of the lines not yet written to the copy: from there to the block's
    // next the block holds them as the copy needs them, every line ended by CR LF.
    uint16_t from;
    // Where the last line handed out starts; it goes to the copy at the next read.
    uint16_t lastStart;
    // The last line handed out when it is not in the run (it starts at lastStart).
    uint8_t pendingLength;
    // The last line handed out ended in CR LF, and its CR, before the block's next LF,
    // stands as its line feed: to be put back.
    bool carriageReturn;
};

LineCopy lineCopy{};

void restoreCarriageReturn(TextBlock& block) {
    if (lineCopy.carriageReturn) {
        block.bytes[block.next - 2] = '\r';
        lineCopy.carriageReturn = false;
    }
}

// Writes the lines that wait in the block up to end to the copy. Write errors are the
// copy's.
void flushCopy(const TextBlock& block, std::size_t end) {
    if (end > lineCopy.from) {
        putRaw(lineCopy.copy, block.bytes + lineCopy.from, end - lineCopy.from);
    }
    lineCopy.from = static_cast<uint16_t>(block.next);
}

// The last line handed out, when it is not in the block's run: written as
// writeTextLine writes a line, or as writeTextChars for a part without a line feed.
void copyPendingLine(const TextBlock& block) {
    const std::size_t length = lineCopy.pendingLength;
    if (length == 0) {
        return;
    }
    lineCopy.pendingLength = 0;
    const char* line = block.bytes + lineCopy.lastStart;
    if (line[length - 1] == '\n') {
        writeTextLine(lineCopy.copy, line, length - 1);
    } else {
        writeTextChars(lineCopy.copy, line, length);
    }
}

// What readTextLine hands out, with the copy kept: a line ended by CR LF stays in the
// block for the copy's next run; any other is written on its own, after the run.
int readCopiedLine(TextFile* file, TextBlock& block, const char** line, int most) {
    restoreCarriageReturn(block);
    copyPendingLine(block);
    const std::size_t start = block.next;
    char* const from = block.bytes + start;
    const std::size_t left = block.filled - start;
    const auto wanted = static_cast<std::size_t>(most);
    const auto* lineFeed = static_cast<const char*>(std::memchr(from, '\n', left < wanted ? left : wanted));
    if (lineFeed != nullptr && lineFeed > from && lineFeed[-1] == '\r') {
        const auto length = static_cast<std::size_t>(lineFeed - from);
        if (std::memchr(from, '\r', length - 1) == nullptr && std::memchr(from, TEXT_END_MARK, length) == nullptr) {
            from[length - 1] = '\n';
            lineCopy.carriageReturn = true;
            lineCopy.lastStart = static_cast<uint16_t>(start);
            block.next += length + 1;
            *line = from;
            return static_cast<int>(length);
        }
    }
    flushCopy(block, block.next);
    const int length = readLineSlowly(file, block, line, most);
    lineCopy.from = static_cast<uint16_t>(block.next);
    lineCopy.lastStart = static_cast<uint16_t>(*line - block.bytes);
    lineCopy.pendingLength = static_cast<uint8_t>(length);
    return length;
}

}  // namespace

void copyLinesTo(TextFile* file, TextFile* copy) {
    const TextBlock& block = textBlockOf(file);
    lineCopy = LineCopy{file, copy, static_cast<uint16_t>(block.next), static_cast<uint16_t>(block.next), 0, false};
}

void endLineCopy(TextFile* file, bool withLastLine) {
    if (lineCopy.source != file) {
        return;
    }
    TextBlock& block = textBlockOf(file);
    restoreCarriageReturn(block);
    if (withLastLine) {
        flushCopy(block, block.next);
        copyPendingLine(block);
    } else {
        flushCopy(block, lineCopy.lastStart);
    }
    lineCopy = LineCopy{};
}

// Nearly every line stands whole in the block and ends in CR LF or LF alone, with no
// other CR: it is handed out where it stands, after two scans.
int readTextLine(TextFile* file, const char** line, int most) {
    TextBlock& block = textBlockOf(file);
    if (lineCopy.source == file) {
        return readCopiedLine(file, block, line, most);
    }
    char* const from = block.bytes + block.next;
    const std::size_t left = block.filled - block.next;
    const auto wanted = static_cast<std::size_t>(most);
    const auto* lineFeed = static_cast<const char*>(std::memchr(from, '\n', left < wanted ? left : wanted));
    if (lineFeed != nullptr && std::memchr(from, TEXT_END_MARK, static_cast<std::size_t>(lineFeed - from)) == nullptr) {
        const auto length = static_cast<std::size_t>(lineFeed - from);
        auto* carriageReturn = static_cast<char*>(std::memchr(from, '\r', length));
        if (carriageReturn == nullptr) {
            block.next += length + 1;
            *line = from;
            return static_cast<int>(length + 1);
        }
        if (carriageReturn + 1 == lineFeed) {
            *carriageReturn = '\n';
            block.next += length + 1;
            *line = from;
            return static_cast<int>(length);
        }
    }
    return readLineSlowly(file, block, line, most);
}

std::size_t peekTextLines(TextFile* file, const char** bytes) {
    const TextBlock& block = textBlockOf(file);
    *bytes = block.bytes + block.next;
    return block.filled - block.next;
}

// A line's characters, moved in line as up to four pieces of four bytes when they are
// few (nearly every line of the INI file), else by memcpy.
[[gnu::always_inline]] inline void copyLineCharacters(char* to, const char* from, std::size_t length) {
    constexpr std::size_t PIECE = 4;
    if (length < PIECE || length > 4 * PIECE) {
        std::memcpy(to, from, length);
        return;
    }
    const auto piece = [&](std::size_t at) {
        uint32_t bytes = 0;
        __builtin_memcpy(&bytes, from + at, PIECE);
        __builtin_memcpy(to + at, &bytes, PIECE);
    };
    piece(0);
    if (length > 2 * PIECE) {
        piece(PIECE);
    }
    if (length > 3 * PIECE) {
        piece(2 * PIECE);
    }
    piece(length - PIECE);
}

// Whole lines, each ended by CR LF or by a line feed alone (no other carriage return
// among them), put with CR LF.
// The first line feed among the length bytes (at least one) at from, which hold one. In
// the DOS program the string instruction stands in line: a call to memchr costs as many
// steps again as the search of a short line.
[[gnu::always_inline]] inline const char* lineFeedIn(const char* from, std::size_t length) {
#if defined(PELNOCFG_STRING_INSTRUCTIONS)
    struct Bytes {
        char bytes[UINT16_MAX];
    };
    auto count = static_cast<uint32_t>(length);
    asm("cld\n\trepne scasb" : "+D"(from), "+c"(count) : "a"('\n'), "m"(*reinterpret_cast<const Bytes*>(from)) : "cc");
    return from - 1;
#else
    return static_cast<const char*>(std::memchr(from, '\n', length));
#endif
}

void putLinesEndedByCrLf(TextFile* file, const char* text, std::size_t length) {
    TextBlock& block = textBlockOf(file);
    const char* const end = text + length;
    while (text < end) {
        // The lines that fit in the block's room go in one after the other, the room and
        // the place they go to kept here; the line that does not fit goes through
        // putTranslated, which writes the block out.
        char* const start = block.bytes + block.filled;
        char* out = start;
        std::size_t room = block.size - block.filled;
        for (;;) {
            const char* const lineFeed = lineFeedIn(text, static_cast<std::size_t>(end - text));
            auto characters = static_cast<std::size_t>(lineFeed - text);
            if (characters > 0 && text[characters - 1] == '\r') {
                --characters;
            }
            if (room < characters + 2) {
                block.filled += static_cast<std::size_t>(out - start);
                putTranslated(file, text, characters);
                putTranslated(file, "\n", 1);
                text = lineFeed + 1;
                break;
            }
            copyLineCharacters(out, text, characters);
            out[characters] = '\r';
            out[characters + 1] = '\n';
            out += characters + 2;
            room -= characters + 2;
            text = lineFeed + 1;
            if (text == end) {
                block.filled += static_cast<std::size_t>(out - start);
                break;
            }
        }
    }
}

// The lines taken join the copy's run where the last line handed out left it: that
// line's carriage return is put back, and one that is not in the run is written first.
// Lines among which some end in a line feed alone end the run: they go to the copy line
// by line, each with CR LF, and a new run starts behind them.
void takeTextLines(TextFile* file, std::size_t length, bool lineFeedsAlone) {
    TextBlock& block = textBlockOf(file);
    if (lineCopy.source == file) {
        restoreCarriageReturn(block);
        copyPendingLine(block);
        if (lineFeedsAlone) {
            flushCopy(block, block.next);
            putLinesEndedByCrLf(lineCopy.copy, block.bytes + block.next, length);
            lineCopy.from = static_cast<uint16_t>(block.next + length);
        }
        lineCopy.lastStart = static_cast<uint16_t>(block.next + length);
    }
    block.next += length;
}

bool passOverLeadingBytes(TextFile* file, const char* bytes, std::size_t length) {
    TextBlock& block = textBlockOf(file);
    while (block.filled - block.next < length) {
        if (!readMore(file, block)) {
            return false;
        }
    }
    if (std::memcmp(block.bytes + block.next, bytes, length) != 0) {
        return false;
    }
    block.next += length;
    return true;
}

int readTextChars(TextFile* file, char* buffer, int size) {
    if (size < 2) {
        return 0;
    }
    const int room = size - 1;
    int count = 0;
    while (count < room) {
        const int most = room - count < TEXT_LINE_MOST ? room - count : TEXT_LINE_MOST;
        const char* part = nullptr;
        const int got = readTextLine(file, &part, most);
        std::memcpy(buffer + count, part, static_cast<std::size_t>(got));
        count += got;
        // Fewer characters than asked for, and no line feed: the end of the file.
        if (got < most || part[got - 1] == '\n') {
            break;
        }
    }
    buffer[count] = '\0';
    return count;
}

bool writeText(TextFile* file, const char* text) { return putTranslated(file, text, std::strlen(text)); }

bool writeTextChars(TextFile* file, const char* text, std::size_t length) { return putTranslated(file, text, length); }

bool writeTextLine(TextFile* file, const char* text, std::size_t length) {
    TextBlock& block = textBlockOf(file);
    if (block.size - block.filled < length + 2) {
        return putTranslated(file, text, length) && putTranslated(file, "\n", 1);
    }
    std::memcpy(block.bytes + block.filled, text, length);
    block.filled += length;
    block.bytes[block.filled++] = '\r';
    block.bytes[block.filled++] = '\n';
    return !block.failed;
}

char* textRoom(TextFile* file, std::size_t most) {
    TextBlock& block = textBlockOf(file);
    if (block.size + block.spill - block.filled < most && !flushTextBlock(file)) {
        return nullptr;
    }
    return block.bytes + block.filled;
}

// Text that ran past the block's end: the block goes out whole, and the bytes behind it
// start the next one.
bool endText(TextFile* file, std::size_t length) {
    TextBlock& block = textBlockOf(file);
    block.filled += length;
    if (block.spill == 0 || block.filled < block.size) {
        return !block.failed;
    }
    const std::size_t over = block.filled - block.size;
    block.filled = block.size;
    const bool written = flushTextBlock(file);
    std::memmove(block.bytes, block.bytes + block.size, over);
    block.filled = over;
    return written;
}

bool printText(TextFile* file, const char* format, ...) {
    char small[256];
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    bool written = false;
    if (length < 0) {
        fail(textBlockOf(file));
    } else if (static_cast<std::size_t>(length) < sizeof small) {
        written = putTranslated(file, small, static_cast<std::size_t>(length));
    } else {
        const auto size = static_cast<std::size_t>(length) + 1;
        const std::unique_ptr<char[]> large(new (std::nothrow) char[size]);
        if (large) {
            std::vsnprintf(large.get(), size, format, again);
            written = putTranslated(file, large.get(), size - 1);
        } else {
            errno = TEXT_OUT_OF_MEMORY;
            fail(textBlockOf(file));
        }
    }
    va_end(again);
    return written;
}

bool textFileError(const TextFile* file) { return textBlockOf(file).failed; }
