// The reader on files of every kind of content, and the search for the file: the cases
// that need nothing of the system but its files, so every build runs them.
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "config/configplace.h"
#include "config/configuration.h"
#include "config/loadfile.h"
#include "config/writer.h"
#include "platform/heap.h"
#include "platform/screen.h"
#include "platform/textfile.h"
#include "support/backup_text.h"
#include "support/reader_run.h"
#include "support/temp_dir.h"
#include "support/test_sources.h"

using namespace std::string_literals;

namespace {

std::string oneLine(char fill, std::size_t length) { return ";" + std::string(length - 1, fill); }

// ---- Every outcome of the reader on a file it finds ----

enum class Form { Success, Syntax, LineError, TooLong, Console };

struct ReaderCase {
    const char* name;
    std::string content;  // ignored when fixture is given
    const char* fixture;  // under tests/fixtures/reader
    Form form;
    int line;          // for the syntax and line errors
    const char* text;  // the message, or what follows "OK!\r\n"
    int backupLines;   // lines of the file found in the backup afterwards
};

void PrintTo(const ReaderCase& c, std::ostream* out) { *out << c.name; }

std::string expectedTail(const ReaderCase& c) {
    switch (c.form) {
        case Form::Success:
            return "OK!\r\n"s + c.text;
        case Form::Syntax:
            return READ_HEAD + "Syntax Error on Line " + std::to_string(c.line) + ":\r\n" + c.text;
        case Form::LineError:
            return READ_HEAD + "Line " + std::to_string(c.line) + ":\r\n" + c.text;
        case Form::TooLong:
            return READ_HEAD + "Input Line too Long!";
        case Form::Console:
            return c.text;
    }
    return {};
}

const std::string BOM = "\xEF\xBB\xBF";

constexpr const char* MISSING_BRACKET = "Missing ']' in Section Header!";
constexpr const char* NAME_TOO_LONG = "Section Name too long!";
constexpr const char* FIRST_SECTION = "First Section must be [Pelno] !";
constexpr const char* OUTSIDE_SECTION = "Encountered Key outside Section!";
constexpr const char* KEY_VALUE = "<Key>=<Value> expected!";
constexpr const char* HEX_VALUE = "Hexandezimal Value expected\r\nor Value to large!";
constexpr const char* MISSING_MAIN = "\r\n\r\nError: Missing [Pelno] Section!\r\n";
constexpr const char* MISSING_DEFAULT = "\r\n\r\nError: Missing [default] Section!\r\n";

// A profile's first lines as the editor writes them, and its bindings.
const std::string WRITTEN_START = "[Pelno]\r\n[default]\r\nScreenScale=Zoom\r\nScreenUpdate=15FPS\r\n";
const std::string WRITTEN_KEYS =
    "KEY_UP=48\r\nKEY_DOWN=50\r\nKEY_LEFT=4B\r\nKEY_RIGHT=4D\r\nKEY_A=1E\r\nKEY_B=30\r\nKEY_X=2D\r\nKEY_Y=15\r\n"
    "KEY_L=E01D\r\nKEY_R=E038\r\nKEY_START=1C\r\nKEY_SELECT=39\r\n";

const std::vector<ReaderCase> readerCases = {
    // Accepted files.
    {"EveryKey", "", "full.ini", Form::Success, 0, WARNING.c_str(), ALL_LINES},
    {"MainHeaderInCapitals", "[PELNO]\n[default]\n", nullptr, Form::Success, 0, "", ALL_LINES},
    {"MainHeaderIndentedWithComment", "   [pelno]   ; main\n[default]\n", nullptr, Form::Success, 0, "", ALL_LINES},
    {"TextAfterBracketIgnored", "[Pelno]junk=1\n[default] ]x\n", nullptr, Form::Success, 0, "", ALL_LINES},
    {"DefaultInCapitals", "[Pelno]\n[DEFAULT]\n", nullptr, Form::Success, 0, "", ALL_LINES},
    {"CarriageReturnLineFeeds", "[Pelno]\r\n[default]\r\nKEY_A=1E\r\n", nullptr, Form::Success, 0, "", ALL_LINES},
    {"LastLineWithoutLineFeed", "[Pelno]\n[default]\nKEY_A=1E", nullptr, Form::Success, 0, "", ALL_LINES},
    {"LastLineOfBlanks", "[Pelno]\n[default]\n    ", nullptr, Form::Success, 0, "", ALL_LINES},
    {"EndMarkEndsInput", "[Pelno]\n[default]\n\x1A[broken\n", nullptr, Form::Success, 0, "", ALL_LINES},
    // The mark within a line of the form the editor writes, whose lines are judged many at a time.
    {"EndMarkInComment", WRITTEN_START + WRITTEN_KEYS + "; a\x1A\r\n[broken\r\n", nullptr, Form::Success, 0, "",
     ALL_LINES},
    {"EndMarkInValue",
     WRITTEN_START + "KEY_UP=4\x1A"
                     "8\r\n[broken\r\n",
     nullptr, Form::Success, 0, "", ALL_LINES},
    // The file ends within the header, which then has no ']'.
    {"EndMarkInHeader", WRITTEN_START + WRITTEN_KEYS + "\r\n[p\x1A]\r\n", nullptr, Form::Syntax, 18, MISSING_BRACKET,
     18},
    {"LineOf78", "[Pelno]\n[default]\n" + oneLine('x', 78) + "\n", nullptr, Form::Success, 0, "", ALL_LINES},
    {"NameOf8", "[Pelno]\n[abcdefgh]\n[default]\n", nullptr, Form::Success, 0, "", ALL_LINES},
    {"BlankBeforeEqualsInProfile", "[Pelno]\n[default]\nKEY_A =1E\n", nullptr, Form::Success, 0, WARNING.c_str(),
     ALL_LINES},
    {"LogFileInProfileIgnored", "[Pelno]\n[default]\nLogFile=x\n", nullptr, Form::Success, 0, WARNING.c_str(),
     ALL_LINES},

    // Too long lines never reach the backup.
    {"LineOf79", "[Pelno]\n" + oneLine('x', 79) + "\n[default]\n", nullptr, Form::TooLong, 0, "", 1},
    {"LineOf79AtEndOfFile", "[Pelno]\n[default]\n" + oneLine('x', 79), nullptr, Form::TooLong, 0, "", 2},
    {"LineOf200", oneLine('x', 200) + "\n", nullptr, Form::TooLong, 0, "", 0},

    // Section headers.
    {"HeaderWithoutBracket", "[Pelno\n", nullptr, Form::Syntax, 1, MISSING_BRACKET, 1},
    {"BracketAfterSemicolonLengthensName", "[Pelno ; x]\n", nullptr, Form::Syntax, 1, NAME_TOO_LONG, 1},
    {"FirstNameTooLongBeforeNameTest", "[PelnoPelno]\n", nullptr, Form::Syntax, 1, NAME_TOO_LONG, 1},
    {"ProfileNameOf9", "[Pelno]\n[default]\n[abcdefghi]\n", nullptr, Form::Syntax, 3, NAME_TOO_LONG, 3},
    {"FirstSectionOther", "; first\n[Main]\n", nullptr, Form::LineError, 2, FIRST_SECTION, 2},
    {"FirstSectionLonger", "[Pelnox]\n", nullptr, Form::LineError, 1, FIRST_SECTION, 1},
    {"TabBeforeFirstHeader", "\t[Pelno]\n", nullptr, Form::Syntax, 1, OUTSIDE_SECTION, 1},

    // Key lines.
    {"KeyBeforeAnySection", "\nLogFile=x\n[Pelno]\n", nullptr, Form::Syntax, 2, OUTSIDE_SECTION, 2},
    {"KeyWithoutEquals", "[Pelno]\nLogFile\n", nullptr, Form::Syntax, 2, KEY_VALUE, 2},
    {"TabOnlyLineInSection", "[Pelno]\n[default]\n\t\n", nullptr, Form::Syntax, 3, KEY_VALUE, 3},
    {"EqualsOnlyInComment", "[Pelno]\n[default]\nKEY_A;x=1\n", nullptr, Form::Syntax, 3, KEY_VALUE, 3},
    {"EqualsOnlyInCommentOfMain", "[Pelno]\nLogFile ; =x\n", nullptr, Form::Syntax, 2, KEY_VALUE, 2},
    {"UnknownMainKey", "[Pelno]\nScreenScale=Zoom\n", nullptr, Form::LineError, 2, "Unknown Key \"ScreenScale\"!", 2},
    {"MainKeyWithTrailingBlank", "[Pelno]\nKEY_A =1E\n", nullptr, Form::LineError, 2, "Unknown Key \"KEY_A \"!", 2},
    {"UnknownMainKeyEmpty", "[Pelno]\n=x\n", nullptr, Form::LineError, 2, "Unknown Key \"\"!", 2},

    // Values.
    {"HexWithLeadingBlank", "[Pelno]\n[default]\nKEY_A= 1E\n", nullptr, Form::Syntax, 3, HEX_VALUE, 3},
    {"HexLetterAfterF", "[Pelno]\n[default]\nKEY_B=1G\n", nullptr, Form::Syntax, 3, HEX_VALUE, 3},
    {"HexFiveDigits", "[Pelno]\n[default]\nKEY_SELECT=E0480\n", nullptr, Form::Syntax, 3, HEX_VALUE, 3},
    {"HexKeepsFirstCommentPart", "[Pelno]\n[default]\nKEY_A=1E ; jump ; fire\n", nullptr, Form::Syntax, 3, HEX_VALUE,
     3},
    {"ScaleModeUnset", "[Pelno]\n[default]\nScreenScale=----\n", nullptr, Form::Syntax, 3, "Unknown Value \"----\"!",
     3},
    {"UpdateModeUnset", "[Pelno]\n[default]\nScreenUpdate=----\n", nullptr, Form::Syntax, 3, "Unknown Value \"----\"!",
     3},
    {"UpdateModeOther", "[Pelno]\n[default]\nScreenUpdate=50FPS\n", nullptr, Form::Syntax, 3,
     "Unknown Value \"50FPS\"!", 3},
    {"ScrollNotBoolean", "[Pelno]\n[default]\nTPMScroll=yes\n", nullptr, Form::Syntax, 3, "Unknown Value \"yes\"!", 3},
    {"TapWithLeadingBlank", "[Pelno]\n[default]\nTPMTap= TRUE\n", nullptr, Form::Syntax, 3, "Unknown Value \" TRUE\"!",
     3},
    {"LeftNotBinding", "[Pelno]\n[default]\nTPMLeft=Button A\n", nullptr, Form::Syntax, 3,
     "Unknown Value \"Button A\"!", 3},
    {"RightEmpty", "[Pelno]\n[default]\nTPMRight=\n", nullptr, Form::Syntax, 3, "Unknown Value \"\"!", 3},

    // Lines as the editor writes them, but for one thing: the reading stops where it would.
    {"WrittenKeyWithFiveDigits", WRITTEN_START + "KEY_UP=E0480\r\n", nullptr, Form::Syntax, 5, HEX_VALUE, 5},
    {"WrittenKeyWithBlankAfterValue", WRITTEN_START + "KEY_UP=48 \r\nKEY_DOWN=E050\r\n", nullptr, Form::Success, 0, "",
     ALL_LINES},
    {"WrittenKeyWithComment", WRITTEN_START + "KEY_UP=48;x\r\nKEY_DOWN=5;0\r\n", nullptr, Form::Success, 0, "",
     ALL_LINES},
    {"WrittenWordOfAnotherTable", "[Pelno]\r\n[default]\r\nScreenScale=30FPS\r\n", nullptr, Form::Syntax, 3,
     "Unknown Value \"30FPS\"!", 3},
    {"WrittenBindingNameOfNoBinding",
     WRITTEN_START + WRITTEN_KEYS + "TPMScroll=TRUE\r\nTPMTap=FALSE\r\nTPMRight=KEY_Z\r\n", nullptr, Form::Syntax, 19,
     "Unknown Value \"KEY_Z\"!", 19},
    {"WrittenHeaderNameOf9", "[Pelno]\r\n[default]\r\n[abcdefghi]\r\n", nullptr, Form::Syntax, 3, NAME_TOO_LONG, 3},
    {"WrittenHeaderWithoutBracket", "[Pelno]\r\n[default]\r\n[abc\r\n", nullptr, Form::Syntax, 3, MISSING_BRACKET, 3},

    // Line numbers count comment and empty lines.
    {"ErrorOnLine7", "", "error_on_line7.ini", Form::Syntax, 7, HEX_VALUE, 7},

    // A UTF-8 byte order mark at the start is passed over, and copied: only the first
    // three bytes of the file, and only all three.
    {"ByteOrderMark", BOM + "[Pelno]\n[default]\n", nullptr, Form::Success, 0, "", ALL_LINES},
    {"ByteOrderMarkBeforeLineOf78", BOM + oneLine('x', 78) + "\n[Pelno]\n[default]\n", nullptr, Form::Success, 0, "",
     ALL_LINES},
    {"ByteOrderMarkKeepsLineNumbers", BOM + "[Pelno]\nbad\n", nullptr, Form::Syntax, 2, KEY_VALUE, 2},
    {"ByteOrderMarkAlone", BOM, nullptr, Form::Console, 0, MISSING_MAIN, ALL_LINES},
    {"ByteOrderMarkCutShort", "\xEF\xBB[Pelno]\n", nullptr, Form::Syntax, 1, OUTSIDE_SECTION, 1},
    {"ByteOrderMarkTwice", BOM + BOM + "[Pelno]\n", nullptr, Form::Syntax, 1, OUTSIDE_SECTION, 1},
    {"ByteOrderMarkOnSecondLine", "[Pelno]\n" + BOM + "[default]\n", nullptr, Form::Syntax, 2, KEY_VALUE, 2},

    // End of input.
    {"EmptyFile", "", nullptr, Form::Console, 0, MISSING_MAIN, ALL_LINES},
    {"OnlyComments", "", "comments_only.ini", Form::Console, 0, MISSING_MAIN, ALL_LINES},
    {"OnlyMainSection", "[Pelno]\nLogFile=x\n", nullptr, Form::Console, 0, MISSING_DEFAULT, ALL_LINES},
    {"DefaultMissing", "[Pelno]\n[defaults]\n[Default ]\n", nullptr, Form::Console, 0, MISSING_DEFAULT, ALL_LINES},
};

class ReaderTable : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(ReaderTable, PrintsOutcomeAndCopiesLines) {
    const ReaderCase& c = GetParam();
    TempDir dir;
    const std::string content = c.fixture != nullptr ? readFixture("reader/"s + c.fixture) : c.content;
    dir.write(INI, content);

    const Loaded loaded = load();

    EXPECT_EQ(loaded.console, SEARCH + PARSING + expectedTail(c));
    EXPECT_EQ(loaded.configuration != nullptr, c.form == Form::Success);
    EXPECT_EQ(dir.read(BACKUP_FILE_NAME), backupOf(content, c.backupLines));
    EXPECT_EQ(dir.read(INI), content) << "the INI file must never be changed";
}

// The same files with CR LF line ends, as the editor writes them: the outcome, the line
// of an error and the backup are the same.
TEST_P(ReaderTable, ReadsTheSameWithCarriageReturnLineFeeds) {
    const ReaderCase& c = GetParam();
    TempDir dir;
    const std::string content =
        withCarriageReturns(c.fixture != nullptr ? readFixture("reader/"s + c.fixture) : c.content);
    dir.write(INI, content);

    const Loaded loaded = load();

    EXPECT_EQ(loaded.console, SEARCH + PARSING + expectedTail(c));
    EXPECT_EQ(loaded.configuration != nullptr, c.form == Form::Success);
    EXPECT_EQ(dir.read(BACKUP_FILE_NAME), backupOf(content, c.backupLines));
}

INSTANTIATE_TEST_SUITE_P(Reader, ReaderTable, ::testing::ValuesIn(readerCases),
                         [](const ::testing::TestParamInfo<ReaderCase>& param) {
                             return std::string(param.param.name);
                         });

// ---- What a loaded configuration holds ----

// With either line end: lines ended by CR LF are judged where they stand in the block.
TEST(Reader, StoresEveryValueOfTheFile) {
    for (const bool carriageReturns : {false, true}) {
        SCOPED_TRACE(carriageReturns ? "CR LF" : "LF");
        TempDir dir;
        const std::string content = readFixture("reader/full.ini");
        dir.write(INI, carriageReturns ? withCarriageReturns(content) : content);
        const Loaded loaded = load();
        ASSERT_NE(loaded.configuration, nullptr) << loaded.console;
        const Configuration& configuration = *loaded.configuration;

        EXPECT_STREQ(configuration.logFile, "C:\\data\\pelno\\pelno.log");
        ASSERT_EQ(configuration.profileCount, 2);

        const Profile& standard = *configuration.profiles[0];
        EXPECT_STREQ(standard.name, "default");
        EXPECT_EQ(standard.scaleMode, 1);
        EXPECT_EQ(standard.updateMode, 3);
        EXPECT_EQ(standard.keyMask, 0x0FFF);
        const uint8_t low[BINDING_COUNT] = {0x48, 0x50, 0x4B, 0x4D, 0x1E, 0x30, 0x2D, 0x15, 0x1D, 0x38, 0x1C, 0x39};
        const uint8_t high[BINDING_COUNT] = {0, 0, 0, 0, 0, 0, 0, 0, 0xE0, 0xE0, 0, 0};
        for (int b = 0; b < BINDING_COUNT; ++b) {
            EXPECT_EQ(standard.scanLow[b], low[b]) << bindingKeyNames[b];
            EXPECT_EQ(standard.scanHigh[b], high[b]) << bindingKeyNames[b];
        }
        EXPECT_EQ(standard.tpmMask, TPM_TAP | TPM_SCROLL | TPM_LEFT | TPM_RIGHT);
        EXPECT_EQ(standard.tpmScroll, 1);
        EXPECT_EQ(standard.tpmTap, 0);
        EXPECT_EQ(standard.tpmLeft, 8);
        EXPECT_EQ(standard.tpmRight, 9);

        // Keys in small letters, "Direct" as 30 FPS, an empty binding, a repeated key.
        const Profile& game = *configuration.profiles[1];
        EXPECT_STREQ(game.name, "Game");
        EXPECT_EQ(game.scaleMode, 3);
        EXPECT_EQ(game.updateMode, 2);
        EXPECT_EQ(game.keyMask, 1 << 4);
        EXPECT_EQ(game.scanLow[4], 0);
        EXPECT_EQ(game.scanHigh[4], 0);
        EXPECT_EQ(game.tpmMask, TPM_TAP | TPM_LEFT);
        EXPECT_EQ(game.tpmTap, 1);
        EXPECT_EQ(game.tpmLeft, 11);
    }
}

TEST(Reader, KeepsSectionNamesAsWritten) {
    TempDir dir;
    dir.write(INI, "[Pelno]\n[PELNO]\n[a;b] ; c\n[ x  y ]\n[]\n[default]\n[\xC4\xE4\x01]\n[default]\nKEY_A=1\n");
    const Loaded loaded = load();
    ASSERT_NE(loaded.configuration, nullptr) << loaded.console;
    const Configuration& configuration = *loaded.configuration;

    const char* const names[] = {"PELNO", "a;b", " x  y ", "", "default", "\xC4\xE4\x01", "default"};
    ASSERT_EQ(configuration.profileCount, std::size(names));
    for (std::size_t i = 0; i < std::size(names); ++i) {
        EXPECT_STREQ(configuration.profiles[i]->name, names[i]) << "profile " << i;
    }
    // The key belongs to the latest header; the first "default" stays untouched.
    EXPECT_EQ(findProfile(&configuration, "default"), configuration.profiles[4]);
    EXPECT_EQ(configuration.profiles[4]->keyMask, 0);
    EXPECT_EQ(configuration.profiles[6]->keyMask, 1 << 4);
}

TEST(Reader, LogFileValueEndsAtTheLastSemicolon) {
    struct {
        const char* line;
        const char* logFile;
    } const cases[] = {
        {"LogFile=C:\\log;x.txt  ; the log", "C:\\log;x.txt"},
        {"LogFile=C:\\log;x.txt", "C:\\log"},
        {"logfile=  spaced \t", "  spaced"},
        {"LOGFILE=", ""},
        {"LogFile=a=b", "a=b"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        dir.write(INI, "[Pelno]\nLogFile=first\n"s + c.line + "\n[default]\n");
        const Loaded loaded = load();
        ASSERT_NE(loaded.configuration, nullptr) << c.line << loaded.console;
        EXPECT_STREQ(loaded.configuration->logFile, c.logFile) << c.line;
    }
}

TEST(Reader, StoresEveryWordOfTheValueTables) {
    struct {
        const char* line;
        uint8_t Profile::*field;
        uint8_t value;
        uint16_t tpmMask;
    } const cases[] = {
        {"ScreenScale=Zoom", &Profile::scaleMode, 1, 0},
        {"ScreenScale=SCALE", &Profile::scaleMode, 2, 0},
        {"ScreenScale=jitter", &Profile::scaleMode, 3, 0},
        {"ScreenUpdate=15fps", &Profile::updateMode, 1, 0},
        {"ScreenUpdate=30FPS", &Profile::updateMode, 2, 0},
        {"ScreenUpdate=60FPS", &Profile::updateMode, 3, 0},
        {"ScreenUpdate=direct", &Profile::updateMode, 2, 0},
        {"TPMScroll=false", &Profile::tpmScroll, 0, TPM_SCROLL},
        {"TPMScroll=True", &Profile::tpmScroll, 1, TPM_SCROLL},
        {"TPMTap=true", &Profile::tpmTap, 1, TPM_TAP},
        {"TPMLeft=key_select", &Profile::tpmLeft, 11, TPM_LEFT},
        {"TPMLeft=KEY_UP", &Profile::tpmLeft, 0, TPM_LEFT},
        {"TPMRight=Key_Start", &Profile::tpmRight, 10, TPM_RIGHT},
    };
    for (const auto& c : cases) {
        TempDir dir;
        dir.write(INI, "[Pelno]\n[default]\n"s + c.line + "\n");
        const Loaded loaded = load();
        ASSERT_NE(loaded.configuration, nullptr) << c.line << loaded.console;
        const Profile& profile = *loaded.configuration->profiles[0];
        EXPECT_EQ(profile.*(c.field), c.value) << c.line;
        EXPECT_EQ(profile.tpmMask, c.tpmMask) << c.line;
        EXPECT_EQ(profile.keyMask, 0) << c.line;
    }
}

TEST(Reader, RepeatedKeysOverwriteAndKeepPresence) {
    TempDir dir;
    dir.write(INI,
              "[Pelno]\n[default]\nKEY_R=E01D\nKEY_R=2\nTPMTap=TRUE\nTPMTap=FALSE\nScreenScale=Zoom\n"
              "ScreenScale=Scale\n");
    const Loaded loaded = load();
    ASSERT_NE(loaded.configuration, nullptr) << loaded.console;
    const Profile& profile = *loaded.configuration->profiles[0];
    EXPECT_EQ(profile.keyMask, 1 << 9);
    EXPECT_EQ(profile.scanLow[9], 2);
    EXPECT_EQ(profile.scanHigh[9], 0);
    EXPECT_EQ(profile.tpmMask, TPM_TAP);
    EXPECT_EQ(profile.tpmTap, 0);
    EXPECT_EQ(profile.scaleMode, 2);
}

// ---- Bytes that are not plain text ----

TEST(Reader, BackupHoldsTheBytesAsRead) {
    TempDir dir;
    const std::string content = "[Pelno]\r\nLogFile=a\0b ; c\n\n[default]\n;\xFF\xFE\x80\n\rKEY_A=1\x1A[x\n"s;
    dir.write(INI, content);
    const Loaded loaded = load();
    ASSERT_NE(loaded.configuration, nullptr) << loaded.console;
    EXPECT_EQ(dir.read(BACKUP_FILE_NAME), "[Pelno]\r\nLogFile=a\0b ; c\r\n\r\n[default]\r\n;\xFF\xFE\x80\r\nKEY_A=1"s);
    // A NUL ends the value as a text.
    EXPECT_STREQ(loaded.configuration->logFile, "a");
    EXPECT_EQ(loaded.configuration->profiles[0]->keyMask, 1 << 4);
}

TEST(Reader, MeasuresLinesHoldingNulBytes) {
    // 79 characters with a NUL early on: still too long, and not copied.
    TempDir dir;
    dir.write(INI, "[Pelno]\n;\0"s + std::string(77, 'x') + "\n[default]\n");
    Loaded loaded = load();
    EXPECT_EQ(loaded.console, SEARCH + PARSING + READ_HEAD + "Input Line too Long!");
    EXPECT_EQ(dir.read(BACKUP_FILE_NAME), "[Pelno]\r\n");

    // The '=' is found behind a NUL; the NUL then ends the key as a text.
    dir.write(INI, "[Pelno]\n[default]\nKEY_A\0x=1\n"s);
    loaded = load();
    ASSERT_NE(loaded.configuration, nullptr) << loaded.console;
    EXPECT_EQ(loaded.configuration->profiles[0]->keyMask, 1 << 4);
    EXPECT_EQ(loaded.configuration->profiles[0]->scanLow[4], 1);
    EXPECT_EQ(dir.read(BACKUP_FILE_NAME), "[Pelno]\r\n[default]\r\nKEY_A\0x=1\r\n"s);
}

TEST(Reader, CountsLinesBeyondSixteenBits) {
    TempDir dir;
    dir.write(INI, "[Pelno]\n" + std::string(65535, '\n') + "bad\n");
    const Loaded loaded = load();
    EXPECT_EQ(loaded.console, SEARCH + PARSING + READ_HEAD + "Syntax Error on Line 65537:\r\n<Key>=<Value> expected!");
}

// The byte order mark is read as if absent: the file saved from it has none, and its
// backup keeps the bytes the file held.
TEST(Reader, AByteOrderMarkIsNotWrittenBack) {
    TempDir dir;
    dir.write(INI, BOM + "[Pelno]\r\nLogFile=x\r\n[default]\r\nKEY_A=1E\r\n");
    const Loaded loaded = load();
    ASSERT_NE(loaded.configuration, nullptr) << loaded.console;
    EXPECT_EQ(dir.read(BACKUP_FILE_NAME), BOM + "[Pelno]\r\nLogFile=x\r\n[default]\r\nKEY_A=1E\r\n");
    ASSERT_EQ(saveConfiguration(loaded.configuration.get()), 1);
    releaseFileLock();
    EXPECT_EQ(dir.read(INI), "[Pelno]\r\nLogFile=x\r\n\r\n[default]\r\nKEY_A=1E\r\n\r\n");
}

// ---- Finding the file ----

TEST(Reader, ShowsBothPlacesOnTheScreen) {
    TempDir dir;
    dir.write(INI, "[Pelno]\n[default]\n");
    configPathIndex = 0;
    const Loaded loaded = load();
    ASSERT_NE(loaded.configuration, nullptr) << loaded.console;
    EXPECT_EQ(configPathIndex, 1);

    const char* const rows[] = {"",
                                "Opening Config File",
                                "Trying C:\\data\\pelno\\pelno.ini...",
                                "Trying pelno.ini...OK!",
                                "Parsing File...OK!",
                                ""};
    for (int row = 1; row <= static_cast<int>(std::size(rows)); ++row) {
        std::string expected = rows[row - 1];
        expected.resize(SCREEN_COLUMNS, ' ');
        EXPECT_EQ(screenRowText(row), expected) << "row " << row;
    }
    EXPECT_EQ(cursorColumn(), 1);
    EXPECT_EQ(cursorRow(), 6);
}

TEST(Reader, ReportsOutOfMemoryAtEveryRequestAndLeavesNoPartOfABackup) {
    // The requests: the configuration, the first table, four profiles, the second table,
    // the fifth profile.
    const std::string content = "[Pelno]\n[p1]\n[p2]\n[p3]\n[p4]\n\n[default]\n";
    for (unsigned failingRequest = 1; failingRequest <= 8; ++failingRequest) {
        TempDir dir;
        dir.write(INI, content);
        failHeapRequestAt(failingRequest);
        const Loaded loaded = load();
        failHeapRequestAt(0);
        EXPECT_EQ(loaded.configuration, nullptr) << "request " << failingRequest;
        EXPECT_EQ(loaded.console, SEARCH + PARSING + OUT_OF_MEMORY) << "request " << failingRequest;
        EXPECT_FALSE(dir.exists(BACKUP_FILE_NAME)) << "request " << failingRequest;
        EXPECT_EQ(dir.read(INI), content);
    }
    // More profiles than a table holds: refused alike, whatever the heap.
    {
        TempDir dir;
        std::string many = "[Pelno]\n[default]\n";
        for (uint32_t profile = 1; profile <= PROFILE_CEILING; ++profile) {
            many += "[p" + std::to_string(profile) + "]\n";
        }
        dir.write(INI, many);
        const Loaded loaded = load();
        EXPECT_EQ(loaded.configuration, nullptr);
        EXPECT_EQ(loaded.console, SEARCH + PARSING + OUT_OF_MEMORY);
        EXPECT_FALSE(dir.exists(BACKUP_FILE_NAME));
    }
    // One request more and everything fits.
    TempDir dir;
    dir.write(INI, content);
    failHeapRequestAt(9);
    const Loaded loaded = load();
    failHeapRequestAt(0);
    ASSERT_NE(loaded.configuration, nullptr) << loaded.console;
    EXPECT_EQ(loaded.configuration->profileCount, 5);
}

}  // namespace
