// The DOS build's full names for a DOS without TRUENAME, and the monochrome adapter's
// attributes, on the build machine.
#include <gtest/gtest.h>

#include <string>

#include "platform/dos/console.h"
#include "platform/dos/dosname.h"

namespace {

struct NameCase {
    const char* path;
    const char* directory;  // the current directory of the path's drive, as DOS gives it
    const char* full;       // nullptr: cannot be told
};

std::string fullOf(const NameCase& c, std::size_t bytes = 128) {
    char out[128] = "#";
    const char drive = driveOfPath(c.path, 'd');
    if (!fullDosName(c.path, drive, c.directory, out, bytes)) {
        return "(none)";
    }
    return out;
}

// The spellings of one file as DOS 2 resolves them, and the names it cannot tell.
TEST(DosFullName, EverySpellingOfOneFileGivesOneName) {
    const NameCase cases[] = {
        {"PELNOCFG.TMP", "SAFE", "D:\\SAFE\\PELNOCFG.TMP"},
        {"pelnocfg.tmp", "SAFE", "D:\\SAFE\\PELNOCFG.TMP"},
        {"d:pelnocfg.tmp", "SAFE", "D:\\SAFE\\PELNOCFG.TMP"},
        {".\\PELNOCFG.TMP", "SAFE", "D:\\SAFE\\PELNOCFG.TMP"},
        {"..\\safe\\.\\PELNOCFG.TMP", "SAFE", "D:\\SAFE\\PELNOCFG.TMP"},
        {"\\SAFE\\PELNOCFG.TMP", "ELSEWHERE", "D:\\SAFE\\PELNOCFG.TMP"},
        {"D:/safe//PELNOCFG.TMP", "", "D:\\SAFE\\PELNOCFG.TMP"},
        // DOS cuts a name to 8 characters and an extension to 3.
        {"PELNOCFGXYZ.TMPXYZ", "SAFE", "D:\\SAFE\\PELNOCFG.TMP"},
        {"PELNOCFG.TMP", "", "D:\\PELNOCFG.TMP"},
        {"c:PELNO.INI", "DATA\\PELNO", "C:\\DATA\\PELNO\\PELNO.INI"},
        {"C:\\DATA\\PELNO\\..\\PELNO\\PELNO.INI", "", "C:\\DATA\\PELNO\\PELNO.INI"},
        {"A", "SUB", "D:\\SUB\\A"},
        {"A.", "SUB", "D:\\SUB\\A"},
    };
    for (const NameCase& c : cases) {
        EXPECT_EQ(fullOf(c), c.full) << c.path << " in " << c.directory;
    }
}

TEST(DosFullName, NamesThatCannotBeToldAreRefused) {
    const NameCase cases[] = {
        {"..\\PELNO.INI", "", nullptr},        // above the root
        {"\\..\\PELNO.INI", "SAFE", nullptr},  // the same from the root
        {"\x8E"
         "RGER.INI",
         "", nullptr},                    // a letter DOS's country table may change
        {"PELNO.INI", "\x99L", nullptr},  // the same in the current directory
        {"A.B.C", "", nullptr},           // two dots
        {".INI", "", nullptr},            // no name before the dot
        {"D:", "SAFE", nullptr},          // no name at all
        {"SAFE\\", "", nullptr},          // a directory
        {"\\", "", nullptr},              // the root
        {"..", "SAFE", nullptr},          // a directory again, the root
    };
    for (const NameCase& c : cases) {
        EXPECT_EQ(fullOf(c), "(none)") << c.path << " in " << c.directory;
    }
}

TEST(DosFullName, ANameLongerThanTheRoomIsRefused) {
    const NameCase c{"PELNOCFG.TMP", "SAFE", "D:\\SAFE\\PELNOCFG.TMP"};
    EXPECT_EQ(fullOf(c, 21), "D:\\SAFE\\PELNOCFG.TMP");  // 20 characters and the end
    EXPECT_EQ(fullOf(c, 20), "(none)");
    EXPECT_EQ(driveOfPath("PELNO.INI", 'c'), 'C');
    EXPECT_FALSE(pathFromRoot("C:PELNO.INI"));
    EXPECT_TRUE(pathFromRoot("C:/PELNO.INI"));
}

// The screen's colours on a monochrome adapter: the highlighted field (white on cyan)
// in reverse video, every text on black normal or bright, never underlined.
TEST(DosMonochrome, HighlightIsReverseAndTextIsNormalOrBright) {
    struct {
        uint8_t colour;
        uint8_t shown;
    } const cases[] = {
        {0x3F, 0x70},  // white on cyan: the highlighted field
        {0x30, 0x70},  // black on cyan
        {0xF1, 0x70},  // blink and a dim blue on white
        {0x0F, 0x0F},  // white on black: the editor's text
        {0x07, 0x07},  // light grey on black: the console's
        {0x01, 0x07},  // blue would be underlined
        {0x09, 0x0F},  // light blue would be bright and underlined
        {0x00, 0x00},  // black on black stays unseen
        {0x87, 0x07},  // blink dropped
        {0x70, 0x70},  // a monochrome screen's own reverse, read back at the start
    };
    for (const auto& c : cases) {
        EXPECT_EQ(monochromeAttribute(c.colour), c.shown) << static_cast<int>(c.colour);
    }
}

}  // namespace
