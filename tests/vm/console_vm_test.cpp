// The built program on a real Linux console: a virtual machine boots Debian's kernel with
// the program on tty1, keys come from the emulated PS/2 keyboard, and the screen is read
// back from the console itself. One machine runs all the cases, one after the other.
#include <gtest/gtest.h>
#include <linux/kd.h>
#include <signal.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/program.h"
#include "platform/screen.h"
#include "support/expected.h"
#include "support/scenario.h"
#include "support/scripted_keys.h"
#include "support/temp_dir.h"
#include "vm/console_vm.h"

namespace {

const char* const LIST_NEW_HELP = expectedText("create_help");
const char* const LIST_HELP = expectedText("list_help");
const char* const NAME_HELP = expectedText("name_help");
const char* const KEY_HELP = expectedText("key_help");

struct ModelScreens {
    std::string bannerCells;  // character, attribute per cell, row by row
    std::string listCells;
};

std::string modelCells() {
    std::string cells;
    for (int row = 0; row < SCREEN_ROWS; ++row) {
        for (int column = 0; column < SCREEN_COLUMNS; ++column) {
            cells += static_cast<char>(screen().cells[row][column].character);
            cells += static_cast<char>(screen().cells[row][column].attribute);
        }
    }
    return cells;
}

// The screen model of a session on the fixture at the first key it waits for after the
// keys given (the script runs dry there, which ends the session).
std::string modelCellsAfter(const std::string& fixture, std::initializer_list<DosKey> keys) {
    TempDir dir;
    dir.write("pelno.ini", readFixture(fixture));
    resetScreen();
    ScriptedKeys script(keys);
    try {
        runSession();
    } catch (const KeyScriptExhausted&) {
    }
    return modelCells();
}

// The banner and the list screen as the program's own screen model holds them for the
// file: what the console must show, cell by cell.
ModelScreens modelScreensFor(const std::string& fixture) {
    return ModelScreens{modelCellsAfter(fixture, {}), modelCellsAfter(fixture, {KEY_ENTER_KEY})};
}

std::string consoleCells(const ConsoleScreen& shown) {
    std::string cells;
    for (std::size_t i = 0; i < shown.characters.size(); ++i) {
        cells += shown.characters[i];
        cells += shown.attributes[i];
    }
    return cells;
}

// Whether a console cell shows what a model cell holds: the same character and colours,
// where a blank's foreground colour does not show and need not match.
bool sameLook(uint8_t shownCharacter, uint8_t shownAttribute, uint8_t character, uint8_t attribute) {
    const uint8_t shows = character == ' ' ? 0xF0 : 0xFF;
    return shownCharacter == character && (shownAttribute & shows) == (attribute & shows);
}

// The cells that differ, as "(column,row) shown/wanted" in hexadecimal character:attribute.
std::string cellDifferences(const std::string& shown, const std::string& wanted) {
    std::string differences;
    int count = 0;
    for (std::size_t i = 0; i + 1 < wanted.size() && i + 1 < shown.size(); i += 2) {
        if (!sameLook(static_cast<uint8_t>(shown[i]), static_cast<uint8_t>(shown[i + 1]),
                      static_cast<uint8_t>(wanted[i]), static_cast<uint8_t>(wanted[i + 1]))) {
            char text[64];
            const auto cell = static_cast<int>(i / 2);
            std::snprintf(text, sizeof text, " (%d,%d) %02x:%02x/%02x:%02x", cell % 80 + 1, cell / 80 + 1,
                          static_cast<uint8_t>(shown[i]), static_cast<uint8_t>(shown[i + 1]),
                          static_cast<uint8_t>(wanted[i]), static_cast<uint8_t>(wanted[i + 1]));
            if (++count <= 40) {
                differences += text;
            }
        }
    }
    return count == 0 ? "" : std::to_string(count) + " cells differ:" + differences;
}

class LinuxConsole : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const std::string missing = ConsoleVm::missingPrerequisite();
        if (!missing.empty()) {
            skipReason = new std::string(missing);
            return;
        }
        vm = new ConsoleVm;
        cardImage = new std::string(makeCardImage());
        bootError = new std::string(vm->boot(PELNOCFG_BINARY, VM_GUEST_HELPER, VM_PACKER, *cardImage));
    }
    static void TearDownTestSuite() {
        if (vm != nullptr) {
            vm->powerOff();
        }
        delete vm;
        vm = nullptr;
        if (cardImage != nullptr && !cardImage->empty()) {
            std::filesystem::remove_all(std::filesystem::path(*cardImage).parent_path());
        }
    }
    // The device's card: a FAT file system made with dosfstools and mtools (no mount),
    // the INI file in Data\pelno as the device's own DOS may have named it. "" when the
    // tools are not here.
    static std::string makeCardImage() {
        char pattern[] = "/tmp/pelnocfg-card-XXXXXX";
        if (mkdtemp(pattern) == nullptr) {
            return "";
        }
        const std::string folder = pattern;
        const std::string image = folder + "/card.img";
        std::ofstream(folder + "/pelno.ini", std::ios::binary) << CARD_INI;
        const std::string make = "mkfs.vfat -C -n CARD '" + image + "' 2048 >/dev/null && mmd -i '" + image +
                                 "' ::/Data ::/Data/pelno && mcopy -i '" + image + "' '" + folder +
                                 "/pelno.ini' ::/Data/pelno/PELNO.INI";
        return std::system(make.c_str()) == 0 ? image : "";
    }
    void SetUp() override {
        if (skipReason != nullptr) {
            const char* ci = std::getenv("CI");
            if (ci != nullptr && std::strcmp(ci, "true") == 0) {
                FAIL() << "cannot run the console tests in CI: " << *skipReason;
            }
            GTEST_SKIP() << *skipReason;
        }
        ASSERT_TRUE(bootError->empty()) << *bootError << "\n" << vm->consoleLog();
        ASSERT_EQ(vm->request("reset"), "ok");  // a program a failed case left goes
        ASSERT_EQ(vm->request("setmode " + std::to_string(K_UNICODE)), "ok");
    }

    // The program on a copy of the fixture in a directory of its own; answers the directory.
    std::string start(const std::string& fixture, const std::string& lang = "C.UTF-8",
                      const std::string& arguments = "", bool controllingTerminal = true) {
        const std::string dir = "/tmp/run" + std::to_string(++runs);
        EXPECT_EQ(vm->request("reset"), "ok");
        EXPECT_EQ(vm->request("mkdir " + dir), "ok");
        EXPECT_TRUE(vm->put(dir + "/pelno.ini", readFixture(fixture)));
        EXPECT_TRUE(vm->startProgram(dir, lang, arguments, controllingTerminal));
        EXPECT_TRUE(vm->waitForText(expectedText("banner_exit"))) << vm->screen().lines();
        return dir;
    }
    // Past the banner into the editor of the second entry ("default"), focus on Pad Up.
    void openDefaultProfile() {
        vm->sendKey("ret");
        ASSERT_TRUE(vm->waitForText(LIST_NEW_HELP)) << vm->screen().lines();
        vm->sendKey("down");
        vm->sendKey("ret");
        ASSERT_TRUE(vm->waitForText(NAME_HELP)) << vm->screen().lines();
        for (int i = 0; i < 3; ++i) {
            vm->sendKey("down");
        }
        ASSERT_TRUE(vm->waitForText(KEY_HELP)) << vm->screen().lines();
    }
    // Enter on the focused binding, then the key once the keyboard is raw (held until
    // it repeated that often).
    void capture(const std::string& key, int repeats = 0) {
        vm->sendKey("ret");
        ASSERT_TRUE(vm->waitForText(expectedText("press_key"))) << vm->screen().lines();
        ASSERT_TRUE(vm->waitForKeyboardMode(K_RAW)) << "mode " << vm->modes().keyboardMode;
        if (repeats > 0) {
            vm->holdKey(key, repeats);
        } else {
            vm->sendKey(key);
        }
    }
    // Escape twice, then the exit question's answer and the last key; answers the end.
    std::string leave(const std::vector<std::string>& answer) {
        vm->sendKey("esc");
        EXPECT_TRUE(vm->waitForText(LIST_HELP)) << vm->screen().lines();
        vm->sendKey("esc");
        EXPECT_TRUE(vm->waitForText(expectedText("exit_question"))) << vm->screen().lines();
        for (const std::string& key : answer) {
            vm->sendKey(key);
        }
        EXPECT_TRUE(vm->waitForText(expectedText("press_any_key"))) << vm->screen().lines();
        vm->sendKey("ret");
        return vm->waitForExit();
    }
    // The console as the program found it: the keyboard mode and a cooked line discipline.
    void expectConsoleAsBefore(int mode) {
        const ConsoleModes after = vm->modes();
        EXPECT_EQ(after.keyboardMode, mode);
        EXPECT_TRUE(after.canonical && after.echo && after.signals && after.crToNl);
    }

    static constexpr const char* CARD_INI = "[pelno]\r\nlogfile=card.log\r\n[default]\r\nkey_a=1e\r\n";
    static ConsoleVm* vm;
    static std::string* cardImage;
    static std::string* skipReason;
    static std::string* bootError;
    static int runs;
};

ConsoleVm* LinuxConsole::vm = nullptr;
std::string* LinuxConsole::cardImage = nullptr;
std::string* LinuxConsole::skipReason = nullptr;
std::string* LinuxConsole::bootError = nullptr;
int LinuxConsole::runs = 0;

// The console shows what the screen model holds, glyphs and colours: in a UTF-8 locale
// and in the C locale, where the line drawing takes the terminal's alternate set.
TEST_F(LinuxConsole, BannerAndListScreenAreTheModelCellByCell) {
    const ModelScreens model = modelScreensFor("sample.ini");
    for (const char* lang : {"C.UTF-8", ""}) {
        SCOPED_TRACE(std::string("LANG=") + lang);
        start("sample.ini", lang);
        ConsoleScreen shown = vm->screen();
        ASSERT_EQ(shown.rows, 25);
        ASSERT_EQ(shown.columns, 80);
        EXPECT_EQ(cellDifferences(consoleCells(shown), model.bannerCells), "") << shown.lines();
        vm->sendKey("ret");
        ASSERT_TRUE(vm->waitForText(LIST_NEW_HELP)) << vm->screen().lines();
        shown = vm->screen();
        EXPECT_EQ(cellDifferences(consoleCells(shown), model.listCells), "") << shown.lines();
        // Spot checks that do not lean on the model: the frame's corner, the bar in cyan.
        EXPECT_EQ(shown.character(2, 2), 0xDA) << shown.lines();
        EXPECT_EQ(shown.character(2, 6), 0xB3);
        EXPECT_EQ(shown.attribute(5, 6), 0x3F);
        vm->sendKey("esc");
        ASSERT_TRUE(vm->waitForText(expectedText("exit_question"))) << vm->screen().lines();
        vm->sendKey("right");
        vm->sendKey("ret");
        ASSERT_TRUE(vm->waitForText(expectedText("press_any_key"))) << vm->screen().lines();
        vm->sendKey("ret");
        EXPECT_EQ(vm->waitForExit(), "exit=0");
        expectConsoleAsBefore(K_UNICODE);
    }
}

// A scenario played on the console: keys by QEMU's names, the screen as the guest reads
// it. A captured key is pressed once the keyboard is raw, and the mode the console had
// must be back after it.
class ConsoleScenarioPlayer : public ScenarioPlayer {
public:
    ConsoleScenarioPlayer(ConsoleVm& vm, int mode) : vm_(vm), mode_(mode) {}
    void pressKey(const std::string& key) override {
        static const std::map<std::string, std::string> names = {
            {"Enter", "ret"}, {"Escape", "esc"},  {"Up", "up"},         {"Down", "down"},
            {"Left", "left"}, {"Right", "right"}, {"Delete", "delete"}, {"Backspace", "backspace"}};
        static const std::map<std::string, std::string> withControl = {
            {"Ctrl-C", "c"}, {"Ctrl-Z", "z"}, {"Ctrl-\\", "backslash"}};
        if (const auto control = withControl.find(key); control != withControl.end()) {
            vm_.sendKeyWith("ctrl", control->second);
            return;
        }
        const auto named = names.find(key);
        vm_.sendKey(named != names.end() ? named->second : key);
    }
    void typeText(const std::string& text) override {
        for (const char c : text) {
            const auto letter = static_cast<unsigned char>(c);
            if (std::isupper(letter) != 0) {
                vm_.sendKeyWith("shift", std::string(1, static_cast<char>(std::tolower(letter))));
            } else {
                vm_.sendKey(std::string(1, c));
            }
        }
    }
    void pressCapturedKey(const std::string& key) override {
        ASSERT_TRUE(vm_.waitForKeyboardMode(K_RAW)) << "mode " << vm_.modes().keyboardMode;
        pressKey(key);
        EXPECT_TRUE(vm_.waitForKeyboardMode(mode_)) << "mode " << vm_.modes().keyboardMode;
    }
    bool waitForScreen(const std::string& /*what*/, bool (*holds)(const std::string& screen, void* context),
                       void* context) override {
        return vm_.waitForScreen([&](const ConsoleScreen& shown) { return holds(shown.lines(), context); });
    }
    int attributeNear(const std::string& text, int offset) override {
        const ConsoleScreen shown = vm_.screen();
        for (int row = 1; row <= shown.rows; ++row) {
            const std::size_t at = shown.text(1, row, shown.columns).find(text);
            if (at != std::string::npos) {
                return shown.attribute(static_cast<int>(at) + 1 + offset, row);
            }
        }
        return -1;
    }
    std::string screenText() override { return vm_.screen().lines(); }

private:
    ConsoleVm& vm_;
    int mode_;
};

// A key pressed on the console becomes Button A's binding; Save writes the file.
TEST_F(LinuxConsole, TheTypicalRunBindsButtonAByAKeyPressAndSaves) {
    const Scenario& typical = scenario("typical");
    const std::string dir = start(typical.fixture);
    ConsoleScenarioPlayer player(*vm, K_UNICODE);
    ASSERT_TRUE(playScenario(typical, player));
    EXPECT_EQ(vm->waitForExit(), "exit=0");
    // The run's text stays; what comes next (a shell's prompt) starts a line in plain colours.
    const ConsoleScreen after = vm->screen();
    EXPECT_TRUE(after.contains(expectedText("saved"))) << after.lines();
    EXPECT_TRUE(after.contains(expectedText("press_any_key")));
    EXPECT_EQ(after.cursorColumn, 1);
    ASSERT_EQ(vm->request("write $"), "ok");
    const ConsoleScreen prompt = vm->screen();
    EXPECT_EQ(prompt.character(after.cursorColumn, after.cursorRow), '$') << prompt.lines();
    EXPECT_EQ(prompt.attribute(after.cursorColumn, after.cursorRow), 0x07);
    std::string saved;
    ASSERT_TRUE(vm->get(dir + "/pelno.ini", &saved));
    EXPECT_EQ(saved, readFixture(typical.saves));
    std::string backup;
    EXPECT_FALSE(vm->get(dir + "/pelnocfg.tmp", &backup));
    expectConsoleAsBefore(K_UNICODE);
}

// A name typed on the console's keyboard, capitals with Shift, one taken back.
TEST_F(LinuxConsole, ANewProfileTypedOnTheKeyboardIsStoredInSmallLetters) {
    const Scenario& newProfile = scenario("new_profile");
    const std::string dir = start(newProfile.fixture);
    ConsoleScenarioPlayer player(*vm, K_UNICODE);
    ASSERT_TRUE(playScenario(newProfile, player));
    EXPECT_EQ(vm->waitForExit(), "exit=0");
    std::string saved;
    ASSERT_TRUE(vm->get(dir + "/pelno.ini", &saved));
    EXPECT_EQ(saved, readFixture(newProfile.saves));
    expectConsoleAsBefore(K_UNICODE);
}

// Ctrl-C, Ctrl-Z and Ctrl-\ on the console's keyboard are keys, not signals.
TEST_F(LinuxConsole, ControlKeysAtTheExitQuestionAreKeysNotSignals) {
    start(scenario("control_keys").fixture);
    ConsoleScenarioPlayer player(*vm, K_UNICODE);
    ASSERT_TRUE(playScenario(scenario("control_keys"), player));
    EXPECT_EQ(vm->waitForExit(), "exit=0");
    expectConsoleAsBefore(K_UNICODE);
}

// Every key through the raw keyboard: its own set-1 code whatever it types, the mode put
// back after each capture (once from K_UNICODE, once from K_XLATE, as a console set up
// with "kbd_mode -a" has it), and nothing of the key left for the editor: a key held
// long enough to repeat acts no further (a repeated Enter would start another capture, a
// repeated Down would move the focus), and the next key is an edit key again.
TEST_F(LinuxConsole, CapturesTakeEachKeysOwnCodeAndPutTheModeBack) {
    struct Case {
        const char* key;
        int repeats;
        const char* shown;       // without -win32
        const char* shownWin32;  // with it
    };
    const Case cases[] = {
        {"a", 0, "Up   :   1E", "Up   :   1E"},          // a letter
        {"up", 0, "Up   : E048", "Up   : E048"},         // an arrow, extended
        {"ctrl_r", 0, "Up   : E01D", "Up   : E01D"},     // a modifier alone
        {"f12", 0, "Up   :   58", "Up   :   58"},        // a function key
        {"pause", 0, "Up   :   1D", "Up   :   1D"},      // E1 1D 45 E1 9D C5
        {"print", 0, "Up   : E02A", "Up   : E037"},      // E0 2A E0 37
        {"kp_1", 0, "Up   :   4F", "Up   :   4F"},       // the keypad: its keys, not
        {"kp_enter", 0, "Up   : E01C", "Up   : E01C"},   // what they type
        {"kp_divide", 0, "Up   : E035", "Up   : E035"},  //
        {"shift_r", 0, "Up   :   36", "Up   :   36"},    //
        {"ret", 10, "Up   :   1C", "Up   :   1C"},       // held until it repeated
        {"down", 10, "Up   : E050", "Up   : E050"},      //
    };
    for (const bool win32 : {false, true}) {
        SCOPED_TRACE(win32 ? "-win32, from K_XLATE" : "from K_UNICODE");
        const int mode = win32 ? K_XLATE : K_UNICODE;
        ASSERT_EQ(vm->request("setmode " + std::to_string(mode)), "ok");
        start("e2e/typical.ini", "C.UTF-8", win32 ? "-win32" : "");
        openDefaultProfile();
        for (const Case& c : cases) {
            SCOPED_TRACE(c.key);
            capture(c.key, c.repeats);
            const std::string shown = win32 ? c.shownWin32 : c.shown;
            ASSERT_TRUE(vm->waitForScreen([&](const ConsoleScreen& screen) {
                return screen.contains(KEY_HELP) && screen.contains(shown);
            })) << vm->screen().lines();
            EXPECT_EQ(vm->modes().keyboardMode, mode);
        }
        // The focus never moved; Delete acts on the binding at once.
        vm->sendKey("delete");
        ASSERT_TRUE(vm->waitForText("Up   : ----")) << vm->screen().lines();
        EXPECT_FALSE(vm->screen().contains(expectedText("press_key")));
        EXPECT_EQ(leave({"right", "ret"}), "exit=0");
        expectConsoleAsBefore(mode);
    }
}

// Where the console is not the program's controlling terminal, an ordinary user may not
// change its keyboard mode: the capture leaves it alone and takes the keys the console
// types, as on any other terminal (right Ctrl types nothing and is passed over).
TEST_F(LinuxConsole, WithoutTheConsoleAsItsTerminalTheCaptureTakesTypedKeys) {
    start("e2e/typical.ini", "C.UTF-8", "", false);
    openDefaultProfile();
    for (const auto& [key, shown] : {std::pair{"a", "Up   :   1E"}, std::pair{"up", "Up   : E048"}}) {
        SCOPED_TRACE(key);
        vm->sendKey("ret");
        ASSERT_TRUE(vm->waitForText(expectedText("press_key"))) << vm->screen().lines();
        vm->sendKey("ctrl_r");
        vm->sendKey(key);
        ASSERT_TRUE(vm->waitForScreen([&](const ConsoleScreen& screen) {
            return screen.contains(KEY_HELP) && screen.contains(shown);
        })) << vm->screen().lines();
        EXPECT_EQ(vm->modes().keyboardMode, K_UNICODE);
    }
    EXPECT_EQ(leave({"right", "ret"}), "exit=0");
    expectConsoleAsBefore(K_UNICODE);
}

// The keyboard's own repeat reaches the console as the keys it types (so that the cases
// above, where a held key must not act again, hold for a keyboard that does repeat).
TEST_F(LinuxConsole, AHeldKeyRepeatsOutsideACapture) {
    start("e2e/typical.ini");
    vm->sendKey("ret");
    ASSERT_TRUE(vm->waitForText(LIST_NEW_HELP)) << vm->screen().lines();
    vm->sendKey("ret");
    ASSERT_TRUE(vm->waitForText(expectedText("profile_name"))) << vm->screen().lines();
    vm->holdKey("a", 5);
    EXPECT_TRUE(vm->waitForText("Profile Name:  aaaaaa ")) << vm->screen().lines();
    ASSERT_EQ(vm->request("signal " + std::to_string(SIGTERM)), "ok");
    EXPECT_EQ(vm->waitForExit(), "signal=" + std::to_string(SIGTERM));
}

// A termination signal while the keyboard is raw (and a fatal one, as a crash raises
// it): the program ends by it, and the console keyboard is in the mode the program
// found, not a fixed one.
TEST_F(LinuxConsole, SignalsDuringACapturePutTheModeFoundBack) {
    struct Case {
        int signal;
        int mode;
    };
    for (const Case& c : {Case{SIGTERM, K_XLATE}, Case{SIGHUP, K_UNICODE}, Case{SIGTERM, K_UNICODE},
                          Case{SIGHUP, K_XLATE}, Case{SIGSEGV, K_XLATE}}) {
        SCOPED_TRACE("signal " + std::to_string(c.signal) + " from mode " + std::to_string(c.mode));
        ASSERT_EQ(vm->request("setmode " + std::to_string(c.mode)), "ok");
        const std::string dir = start("e2e/typical.ini");
        openDefaultProfile();
        vm->sendKey("ret");
        ASSERT_TRUE(vm->waitForText(expectedText("press_key"))) << vm->screen().lines();
        ASSERT_TRUE(vm->waitForKeyboardMode(K_RAW));
        ASSERT_EQ(vm->request("signal " + std::to_string(c.signal)), "ok");
        EXPECT_EQ(vm->waitForExit(), "signal=" + std::to_string(c.signal));
        expectConsoleAsBefore(c.mode);
        std::string file;
        ASSERT_TRUE(vm->get(dir + "/pelno.ini", &file));
        EXPECT_EQ(file, readFixture("e2e/typical.ini"));
    }
}

// Under sudo (root, with SUDO_USER naming the user) the card mounted for the user is
// found all the same.
TEST_F(LinuxConsole, UnderSudoTheUsersCardIsFound) {
    if (cardImage->empty()) {
        GTEST_SKIP() << "no FAT image (Debian: dosfstools, mtools)";
    }
    const std::string dir = "/tmp/run" + std::to_string(++runs);
    ASSERT_EQ(vm->request("mkdir " + dir), "ok");
    ASSERT_TRUE(vm->startProgram(dir, "C.UTF-8", "", true, true));
    ASSERT_TRUE(vm->waitForText(expectedText("banner_exit"))) << vm->screen().lines();
    vm->sendKey("ret");
    ASSERT_TRUE(vm->waitForText(LIST_NEW_HELP)) << vm->screen().lines() << vm->consoleLog();
    vm->sendKey("esc");
    ASSERT_TRUE(vm->waitForText(expectedText("exit_question"))) << vm->screen().lines();
    vm->sendKey("right");
    vm->sendKey("ret");
    ASSERT_TRUE(vm->waitForText(expectedText("press_any_key"))) << vm->screen().lines();
    const std::string card = std::string(GUEST_CARD) + "/Data/pelno/PELNO.INI";
    EXPECT_NE(vm->screen().lines().find("Trying pelno.ini...\nTrying " + card + "...OK!\nParsing File...OK!"),
              std::string::npos)
        << vm->screen().lines();
    vm->sendKey("ret");
    EXPECT_EQ(vm->waitForExit(), "exit=0");
    std::string backup;
    EXPECT_FALSE(vm->get(dir + "/pelnocfg.tmp", &backup));
}

// With no file in the usual places, the card the desktop mounted (a FAT disk) is found
// in any letter case, shown in the "Trying" lines, edited and saved there.
TEST_F(LinuxConsole, TheCardOnAFatDiskIsFoundAndSavedThere) {
    if (cardImage->empty()) {
        const char* ci = std::getenv("CI");
        if (ci != nullptr && std::strcmp(ci, "true") == 0) {
            FAIL() << "no FAT image in CI (Debian: dosfstools, mtools)";
        }
        GTEST_SKIP() << "no FAT image (Debian: dosfstools, mtools)";
    }
    const std::string dir = "/tmp/run" + std::to_string(++runs);
    ASSERT_EQ(vm->request("mkdir " + dir), "ok");
    ASSERT_TRUE(vm->startProgram(dir, "C.UTF-8"));
    ASSERT_TRUE(vm->waitForText(expectedText("banner_exit"))) << vm->screen().lines();
    vm->sendKey("ret");
    ASSERT_TRUE(vm->waitForText(LIST_NEW_HELP)) << vm->screen().lines() << vm->consoleLog();
    vm->sendKey("esc");
    ASSERT_TRUE(vm->waitForText(expectedText("exit_question"))) << vm->screen().lines();
    vm->sendKey("ret");
    ASSERT_TRUE(vm->waitForText(expectedText("press_any_key"))) << vm->screen().lines();
    const std::string card = std::string(GUEST_CARD) + "/Data/pelno/PELNO.INI";
    EXPECT_NE(vm->screen().lines().find("Trying pelno.ini...\nTrying " + card + "...OK!\nParsing File...OK!"),
              std::string::npos)
        << vm->screen().lines();
    EXPECT_TRUE(vm->screen().contains(expectedText("saved"))) << vm->screen().lines();
    vm->sendKey("ret");
    EXPECT_EQ(vm->waitForExit(), "exit=0");
    std::string saved;
    ASSERT_TRUE(vm->get(card, &saved));
    EXPECT_EQ(saved, "[Pelno]\r\nLogFile=card.log\r\n\r\n[default]\r\nKEY_A=1E\r\n\r\n");
    std::string backup;
    EXPECT_FALSE(vm->get(dir + "/pelnocfg.tmp", &backup));
}

}  // namespace
