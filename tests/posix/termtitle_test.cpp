#include "platform/terminal/termtitle.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(TermTitle, OnlyTerminalsWithATitleStackGetATitle) {
    struct Case {
        const char* type;
        bool insideTmux;
        bool keeps;
    };
    // The same "screen" passes only inside tmux, while "dumb" fails even there, so neither
    // argument decides alone. A null type must be accepted and refused a title.
    const Case cases[] = {
        {"xterm-256color", false, true}, {"xterm-kitty", false, true}, {"alacritty", false, true},
        {"tmux-256color", true, true},   {"screen", true, true},       {"screen", false, false},
        {"linux", false, false},         {"vt100", false, false},      {"dumb", true, false},
        {nullptr, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isXtermLike(c.type, c.insideTmux), c.keeps) << (c.type != nullptr ? c.type : "(none)");
    }
}

TEST(TermTitle, TheTitleIsTheFullPathWithoutControlCharacters) {
    struct Case {
        const char* path;
        const char* directory;
        bool utf8;
        std::string title;
    };
    // A relative name is joined to the directory, with no second slash after "/"; an absolute path
    // ignores the directory. Byte 0x9B goes in both encodings, but 0xE9 and the pair 0xC3 0xA9
    // stay.
    const Case cases[] = {
        {"pelno.ini", "/home/a", true, "pelnocfg - /home/a/pelno.ini"},
        {"pelno.ini", "/", true, "pelnocfg - /pelno.ini"},
        {"/media/card/DATA/PELNO/PELNO.INI", "/home/a", true, "pelnocfg - /media/card/DATA/PELNO/PELNO.INI"},
        // A name that would set another title and ring the bell, or a CSI in C1 form.
        {"a\x1b]2;x\a\r\n\x7f.ini", "/d", true, "pelnocfg - /d/a]2;x.ini"},
        {"\xc2\x9b"
         "31m\xc3\xa9.ini",
         "/d", true, "pelnocfg - /d/31m\xc3\xa9.ini"},
        {"\x9b"
         "31m\xe9.ini",
         "/d", false, "pelnocfg - /d/31m\xe9.ini"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(titleForFile(c.path, c.directory, c.utf8), c.title) << c.title;
    }
    // Empty start and end strings fall back to ESC ]2; and BEL; given ones are used as they are.
    EXPECT_EQ(titleSetting("t", "", ""), std::string(TITLE_PUSH) + "\x1b]2;t\a");
    EXPECT_EQ(titleSetting("t", "\x1b]0;", "\x1b\\"), std::string(TITLE_PUSH) + "\x1b]0;t\x1b\\");
}

}  // namespace
