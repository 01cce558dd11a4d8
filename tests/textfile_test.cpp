#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "platform/textfile.h"
#include "support/temp_dir.h"

using namespace std::string_literals;

namespace {

// Every read of a file, as (count, text) pairs, with a buffer of size bytes.
std::vector<std::string> readAll(const char* path, int size) {
    TextFile* file = openTextFile(path, "r");
    EXPECT_NE(file, nullptr);
    std::vector<std::string> reads;
    std::vector<char> buffer(static_cast<std::size_t>(size));
    for (;;) {
        const int count = readTextChars(file, buffer.data(), size);
        if (count == 0) {
            break;
        }
        EXPECT_EQ(buffer[static_cast<std::size_t>(count)], '\0') << "a terminator follows what was read";
        reads.emplace_back(buffer.data(), static_cast<std::size_t>(count));
    }
    EXPECT_FALSE(textFileError(file));
    closeTextFile(file);
    return reads;
}

TEST(TextFile, ReadsLinesAsTextMode) {
    TempDir dir;
    dir.write("f", "ab\r\ncd\n\r\r\ne\0f\nlast"s);
    EXPECT_EQ(readAll("f", 80), (std::vector<std::string>{"ab\n", "cd\n", "\n", "e\0f\n"s, "last"}));

    // The size counts characters after the CRs are dropped, so a CR at the limit is free.
    dir.write("f", "abc\r\ndefg\n");
    EXPECT_EQ(readAll("f", 5), (std::vector<std::string>{"abc\n", "defg", "\n"}));

    // Reading ends at the first 0x1A, also when it starts a read.
    dir.write("f",
              "ab\x1A"
              "cd\n");
    EXPECT_EQ(readAll("f", 80), (std::vector<std::string>{"ab"}));
    dir.write("f",
              "ab\n\x1A"
              "cd\n");
    EXPECT_EQ(readAll("f", 80), (std::vector<std::string>{"ab\n"}));
}

TEST(TextFile, ReadsLinesAcrossReadBlocks) {
    TempDir dir;
    std::string content;
    std::vector<std::string> expected;
    for (int i = 0; content.size() < 3 * TEXT_READ_BLOCK; ++i) {
        const std::string line = std::string(static_cast<std::size_t>(i % 70), static_cast<char>('a' + i % 26));
        content += line + "\r\n";
        expected.push_back(line + "\n");
    }
    dir.write("f", content);
    EXPECT_EQ(readAll("f", 80), expected);
}

// What the text mode makes of bytes, read with a buffer of size bytes: every CR dropped,
// the end at the first 0x1A, reads of at most size - 1 characters, each ending after
// its line feed.
std::vector<std::string> modelReads(const std::string& bytes, int size) {
    std::vector<std::string> reads;
    std::string read;
    for (const char c : bytes.substr(0, bytes.find('\x1A'))) {
        if (c == '\r') {
            continue;
        }
        read += c;
        if (c == '\n' || read.size() == static_cast<std::size_t>(size - 1)) {
            reads.push_back(read);
            read.clear();
        }
    }
    if (!read.empty()) {
        reads.push_back(read);
    }
    return reads;
}

// Takes whole lines ended by CR LF or by a line feed alone (no other CR in them, at most
// most characters) from what the block shows, up to `want` of them, as readTextLine
// would hand them out: as one run, told whether some line in it ends in a line feed
// alone.
void takeLines(TextFile* file, std::size_t want, int most, std::vector<std::string>& lines) {
    const char* bytes = nullptr;
    const std::size_t available = peekTextLines(file, &bytes);
    std::size_t taken = 0;
    bool someAlone = false;
    while (want-- > 0) {
        const std::string_view rest(bytes + taken, available - taken);
        const std::size_t lineFeed = rest.find('\n');
        if (lineFeed == std::string_view::npos) {
            break;
        }
        const bool alone = lineFeed == 0 || rest[lineFeed - 1] != '\r';
        const std::size_t content = alone ? lineFeed : lineFeed - 1;
        // A line taken holds no carriage return but at its end, and no end mark.
        if (rest.substr(0, content).find_first_of("\r\x1A") != std::string_view::npos ||
            content + 1 > static_cast<std::size_t>(most)) {
            break;
        }
        someAlone = someAlone || alone;
        lines.emplace_back(std::string(rest.substr(0, content)) + "\n");
        taken += lineFeed + 1;
    }
    takeTextLines(file, taken, someAlone);
}

// Lines read with a copy: the copy holds each line handed out as writeTextLine writes it
// (writeTextChars for a part without a line feed), also when the reading stops after
// any line, with that line or without it; and the lines come out as without a copy.
// Lines taken whole from the block (takeTextLines) between the reads, one or as many as
// there are, count as lines read, those ended by a line feed alone too.
void expectLinesCopied(const std::string& bytes) {
    for (const int most : {79, TEXT_LINE_MOST}) {
        const std::vector<std::string> reads = modelReads(bytes, most + 1);
        for (const std::size_t stop : {std::size_t{1}, reads.size() / 2, reads.size()}) {
            for (const std::size_t taking : {std::size_t{0}, std::size_t{1}, reads.size()}) {
                for (const bool withLast : {true, false}) {
                    TempDir dir;
                    dir.write("f", bytes);
                    TextFile* file = openTextFile("f", "r");
                    TextFile* copy = openTextFile("g", "w");
                    ASSERT_NE(file, nullptr);
                    ASSERT_NE(copy, nullptr);
                    copyLinesTo(file, copy);
                    std::vector<std::string> lines;
                    const char* line = nullptr;
                    bool lastTaken = false;  // the last line was taken whole: the copy always holds it
                    for (int count = 0; lines.size() < stop;) {
                        const std::size_t before = lines.size();
                        takeLines(file, std::min(taking, stop - lines.size()), most, lines);
                        lastTaken = lines.size() > before;
                        if (lines.size() == stop || (count = readTextLine(file, &line, most)) == 0) {
                            break;
                        }
                        lines.emplace_back(line, static_cast<std::size_t>(count));
                        lastTaken = false;
                    }
                    endLineCopy(file, withLast);
                    closeTextFile(file);
                    EXPECT_TRUE(closeTextFile(copy));
                    std::string expected;
                    const std::size_t copied = withLast || lastTaken || lines.empty() ? lines.size() : lines.size() - 1;
                    for (std::size_t i = 0; i < copied; ++i) {
                        const std::string& read = lines[i];
                        expected += read.back() == '\n' ? read.substr(0, read.size() - 1) + "\r\n" : read;
                    }
                    const std::vector<std::string> first(reads.begin(),
                                                         reads.begin() + static_cast<std::ptrdiff_t>(lines.size()));
                    EXPECT_EQ(lines, first) << bytes.size() << " bytes, at most " << most;
                    EXPECT_EQ(dir.read("g"), expected) << bytes.size() << " bytes, at most " << most
                                                       << ", stopped after " << stop << ", taking " << taking;
                }
            }
        }
    }
}

// Files whose special bytes stand where one read block ends and the next begins, read
// with buffers short and long, shorter and longer than a block.
TEST(TextFile, ReadsSpecialBytesAtBlockBoundaries) {
    const std::size_t block = TEXT_READ_BLOCK;
    const auto upTo = [](std::size_t length, const std::string& tail) {
        std::string text;
        for (int i = 0; text.size() < length; ++i) {
            text += std::string(static_cast<std::size_t>(i % 90), static_cast<char>('a' + i % 26)) + "\r\n";
        }
        text.resize(length);
        return text + tail;
    };
    const std::string files[] = {
        upTo(block - 1, "\r\nnext\r\n"),                     // CR last in a block, its LF first in the next
        upTo(block - 1, "\rx\r\n"),                          // a lone CR last in a block
        upTo(block - 40, std::string(100, 'y') + "\r\r\n"),  // a line across the boundary
        upTo(block,
             "\x1A"
             "after\r\n"),                 // the end mark first in a block
        upTo(block - 2, "\0\0\0\0\r\n"s),  // NUL bytes across the boundary
        [] {                               // one line of three blocks, with a CR now and then
            std::string text;
            while (text.size() < 3 * TEXT_READ_BLOCK) {
                text += std::string(999, 'z') + "\r";
            }
            return text + "\n";
        }(),
    };
    for (const std::string& bytes : files) {
        for (const int size : {80, TEXT_LINE_MOST + 1, 300, static_cast<int>(3 * block + 10)}) {
            TempDir dir;
            dir.write("f", bytes);
            EXPECT_EQ(readAll("f", size), modelReads(bytes, size)) << bytes.size() << " bytes, buffer " << size;
        }
        // The same lines handed out in place.
        for (const int most : {79, TEXT_LINE_MOST}) {
            TempDir dir;
            dir.write("f", bytes);
            TextFile* file = openTextFile("f", "r");
            ASSERT_NE(file, nullptr);
            std::vector<std::string> lines;
            const char* line = nullptr;
            for (int count = 0; (count = readTextLine(file, &line, most)) > 0;) {
                lines.emplace_back(line, static_cast<std::size_t>(count));
            }
            EXPECT_FALSE(textFileError(file));
            closeTextFile(file);
            EXPECT_EQ(lines, modelReads(bytes, most + 1)) << bytes.size() << " bytes, at most " << most;
        }
        expectLinesCopied(bytes);
    }
    for (const std::string& bytes : {"a\r\nb\nc\r\r\nd\re\r\n\r\nlast"s, "\n\r\n\n"s, "x\r\n\x1A\r\n"s}) {
        expectLinesCopied(bytes);
    }
}

TEST(TextFile, WritesLineFeedsAsCarriageReturnLineFeed) {
    const std::string texts[] = {
        "",
        "no line end",
        "a\nb\n",
        "abc\nde\nfghijk\nl\n\nmnopqrstuvw\nxyz",  // line feeds at every place within eight bytes
        "\0x\n"s,
        std::string(300, '\n'),
        std::string(1000, 'x') + "\n" + std::string(200, 'y'),
        []() {
            std::string text;
            for (int i = 0; i < 200; ++i) {
                text += std::string(static_cast<std::size_t>(i), 'z') + "\n";
            }
            return text;
        }(),
    };
    for (const std::string& text : texts) {
        TempDir dir;
        TextFile* file = openTextFile("f", "w");
        ASSERT_NE(file, nullptr);
        EXPECT_TRUE(writeTextChars(file, text.data(), text.size()));
        EXPECT_TRUE(closeTextFile(file));
        std::string expected;
        for (char c : text) {
            expected += c == '\n' ? "\r\n"s : std::string(1, c);
        }
        EXPECT_EQ(dir.read("f"), expected) << text.size() << " characters";
    }
}

// 511 characters fit the formatting buffer with their terminator; 512 take the second pass.
TEST(TextFile, PrintsFormattedTextOfAnyLengthWhole) {
    for (const std::size_t length : {std::size_t{510}, std::size_t{511}, std::size_t{1000}}) {
        TempDir dir;
        TextFile* file = openTextFile("f", "w");
        ASSERT_NE(file, nullptr);
        const std::string text(length, 'x');
        EXPECT_TRUE(printText(file, "%s\n", text.c_str())) << length;
        EXPECT_TRUE(closeTextFile(file));
        EXPECT_EQ(dir.read("f"), text + "\r\n") << length;
    }
}

}  // namespace
