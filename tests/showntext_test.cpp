// Outside text as messages show it: control characters as "?", everything else as it is.
#include <gtest/gtest.h>

#include <string>

#include "platform/common/showntext.h"

namespace {

TEST(ShownText, ControlCharactersAreShownAsQuestionMarks) {
    const struct {
        const char* text;
        const char* shown;
    } cases[] = {
        {"pelno.ini", "pelno.ini"},
        {"\x1b[2J\x1b]2;title\x07", "?[2J?]2;title?"},
        {"tab\there\r\n", "tab?here??"},
        {"del\x7f", "del?"},
        {"csi \xc2\x9b"
         "1m",
         "csi ?1m"},  // C1 as UTF-8
        {"raw \x9b"
         "1m \x85",
         "raw ?1m ?"},  // C1 as lone bytes
        {"caf\xc3\xa9 \xe3\x83\x9a \xf0\x9f\x98\x80", "caf\xc3\xa9 \xe3\x83\x9a \xf0\x9f\x98\x80"},
        {"latin-1 \xe9t\xe9", "latin-1 \xe9t\xe9"},  // no UTF-8, no control: as it is
        {"cut \xe3\x83", "cut \xe3?"},               // a sequence cut short
        {"\xc2", "\xc2"},
    };
    for (const auto& c : cases) {
        char out[64];
        EXPECT_STREQ(shownText(c.text, out, sizeof out), c.shown) << c.text;
        std::string written;
        static std::string* sink = nullptr;
        sink = &written;
        writeShownText(c.text, [](const char* piece) {
            *sink += piece;
            return true;
        });
        EXPECT_EQ(written, c.shown) << c.text;
    }
}

TEST(ShownText, ALongTextIsCutOnlyBetweenCharactersAndWrittenWhole) {
    std::string text;
    for (int i = 0; i < 100; ++i) {
        text += "\xe3\x83\x9a\x1b";
    }
    char out[8];
    EXPECT_STREQ(shownText(text.c_str(), out, sizeof out), "\xe3\x83\x9a?\xe3\x83\x9a");
    char none[1];
    EXPECT_STREQ(shownText(text.c_str(), none, sizeof none), "");

    std::string written;
    static std::string* sink = nullptr;
    sink = &written;
    writeShownText(text.c_str(), [](const char* piece) {
        *sink += piece;
        return true;
    });
    std::string expected;
    for (int i = 0; i < 100; ++i) {
        expected += "\xe3\x83\x9a?";
    }
    EXPECT_EQ(written, expected);
}

}  // namespace
