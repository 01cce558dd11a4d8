#include "ui/profileeditor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/capture.h"
#include "support/editor_frame.h"
#include "support/expected.h"
#include "support/screen_probe.h"
#include "support/scripted_keys.h"
#include "support/test_configuration.h"
#include "support/test_sources.h"
#include "ui/cursorshape.h"
#include "ui/frame.h"

namespace {

// The profile's slot in configuration, or -1 when it stands in none.
int32_t slotOf(const Configuration* configuration, const Profile& profile) {
    for (int32_t slot = 0; configuration != nullptr && slot < configuration->profileCount; ++slot) {
        if (configuration->profiles[slot] == &profile) {
            return slot;
        }
    }
    return -1;
}

// Columns and rows count from 1; width is in character cells.
struct Place {
    int column;
    int row;
    int width;
};

// The fields of a page in focus order, as the option table places them (the frame's
// test holds the places to the expected screens).
std::vector<Place> fieldPlaces(EditorPage page) {
    std::vector<Place> places = {{32, 6, 8}};
    for (int16_t focus = 1; optionAtFocus(focus, page) != nullptr; ++focus) {
        const ScreenPlace& place = optionAtFocus(focus, page)->place;
        places.push_back({place.column, place.row, place.width});
    }
    return places;
}

// Both markers are negative, so neither can equal a focus number, and a test that expects a
// certain field fails on either.
constexpr int NONE_HIGHLIGHTED = -1;
constexpr int SEVERAL_HIGHLIGHTED = -2;

// The editor as the user sees it while it waits for a key.
struct EditorView {
    EditorPage page;
    int highlighted;                  // the focus number of the field on cyan
    std::vector<std::string> fields;  // by focus number, without trailing blanks
    std::string upper;                // row 22, columns 4 to 40
    std::string lower;                // row 23
};

// The heading at row 14 tells the pages apart. Anything other than "Touch Pad" counts as the key
// page, even a blank row.
EditorPage pageShown() { return screenText(5, 14, 9) == "Touch Pad" ? PAGE_TOUCHPAD : PAGE_KEYS; }

EditorView lookAtEditor() {
    EditorView view{pageShown(), NONE_HIGHLIGHTED, {}, screenText(4, 22, 37), screenText(4, 23, 37)};
    const std::vector<Place> places = fieldPlaces(view.page);
    for (int focus = 0; focus < static_cast<int>(places.size()); ++focus) {
        const Place& place = places[focus];
        view.fields.push_back(trimmedRight(screenText(place.column, place.row, place.width)));
        // White on cyan; a key bound twice, red on cyan.
        if (spanHasAttribute(place.column, place.row, place.width, HIGHLIGHTED_LOOK) ||
            spanHasAttribute(place.column, place.row, place.width, 0x34)) {
            view.highlighted = view.highlighted == NONE_HIGHLIGHTED ? focus : SEVERAL_HIGHLIGHTED;
        }
    }
    return view;
}

// The keys that take the focus from the name to a field: Tab for the touch-pad page,
// then down the first column and along the grid of key fields.
std::vector<DosKey> pathTo(EditorPage page, int focus) {
    std::vector<DosKey> keys;
    if (page == PAGE_TOUCHPAD) {
        // Tab on the name keeps focus 0, so the Downs count from the name: focus 4 takes Tab and
        // four Downs.
        keys.push_back(KEY_TAB_KEY);
        keys.insert(keys.end(), static_cast<std::size_t>(focus), KEY_DOWN_ARROW);
        return keys;
    }
    keys.insert(keys.end(), static_cast<std::size_t>(focus < 3 ? focus : 3), KEY_DOWN_ARROW);
    if (focus >= 3) {
        // The key fields stand in columns of four. Focus 9 is binding 6: three Downs reach focus
        // 3, 6 / 4 = 1 Right reaches 7, and 6 % 4 = 2 Downs reach 9.
        const int binding = focus - 3;
        keys.insert(keys.end(), static_cast<std::size_t>(binding / 4), KEY_RIGHT_ARROW);
        keys.insert(keys.end(), static_cast<std::size_t>(binding % 4), KEY_DOWN_ARROW);
    }
    return keys;
}

// Raw keyboard bytes for a capture; a capture that wants more than the test gave fails.
void scriptRawBytes(std::vector<int> bytes, std::function<void()> look = {}) {
    // A std::function can be copied, and a copy with its own counter would start again at the
    // first byte. The shared pointer gives the copies one position and lets the non-mutable lambda
    // advance it.
    auto next = std::make_shared<std::size_t>(0);
    setTestRawByteSource([bytes = std::move(bytes), next, look = std::move(look)]() -> int {
        // look runs before the first byte goes out, while the capture is still waiting with its
        // prompt on the screen.
        if (*next == 0 && look) {
            look();
        }
        // With an empty list the very first request ends here.
        if (*next >= bytes.size()) {
            throw std::runtime_error("the capture asked for more raw bytes than the test gave");
        }
        return bytes[(*next)++];
    });
}

class ProfileEditor : public OnTheEditorFrame {
protected:
    void SetUp() override {
        OnTheEditorFrame::SetUp();
        // No capture unless a test scripts one.
        scriptRawBytes({});
    }
    // The installed source may refer to locals of a test body that has ended, so it is dropped
    // before anything can call it again.
    void TearDown() override { setTestRawByteSource({}); }

    // Runs the editor on profile over keys and a closing Escape; one view per key read,
    // the last one taken just before the Escape.
    std::vector<EditorView> edit(Profile& profile, Configuration* configuration, const std::vector<DosKey>& keys) {
        std::vector<EditorView> views;
        ScriptedKeys watched([&views] { views.push_back(lookAtEditor()); });
        watched.press(keys).press({KEY_ESCAPE_KEY});
        EXPECT_EQ(runProfileEditor(&profile, configuration, slotOf(configuration, profile)), 1);
        EXPECT_EQ(watched.taken(), keys.size() + 1);
        return views;
    }

    // config must stay above game: members are initialised in declaration order, and game refers
    // to a profile inside config.
    TestConfiguration config{"game", "other"};
    Profile& game = config.profile(0);
};

enum Arrow { UP, DOWN, LEFT, RIGHT };
// Indexed by Arrow, so the order must follow the enum.
constexpr DosKey arrowKeys[] = {KEY_UP_ARROW, KEY_DOWN_ARROW, KEY_LEFT_ARROW, KEY_RIGHT_ARROW};

// Where each arrow takes the focus; a value change leaves the focus where it is.
struct FocusRow {
    // A value equal to the row's own index means that the arrow leaves the focus alone. In the key
    // grid Right adds 4 until the last column and Left subtracts 4 until the first; Up from the
    // top of a column (3, 7 or 11) goes to focus 2.
    int up, down, left, right;
};

// clang-format off
const FocusRow keysPageFocus[] = {
    {0, 1, 0, 0},      {0, 2, 1, 1},      {1, 3, 2, 2},                        // name, scale, update
    {2, 4, 3, 7},      {3, 5, 4, 8},      {4, 6, 5, 9},      {5, 6, 6, 10},    // Pad Up .. Pad Right
    {2, 8, 3, 11},     {7, 9, 4, 12},     {8, 10, 5, 13},    {9, 10, 6, 14},   // Button A .. Y
    {2, 12, 7, 11},    {11, 13, 8, 12},   {12, 14, 9, 13},   {13, 14, 10, 14}, // Button L .. Btn. Select
};
// clang-format on

// The touch-pad page is one column under the upper fields: Up and Down move one field
// and stop at either end, Left and Right change every value but the name.
std::vector<FocusRow> columnFocus(int fields) {
    std::vector<FocusRow> rows;
    for (int focus = 0; focus < fields; ++focus) {
        const int change = focus == 0 ? 0 : focus;
        rows.push_back({focus > 0 ? focus - 1 : 0, focus + 1 < fields ? focus + 1 : focus, change, change});
    }
    return rows;
}

TEST_F(ProfileEditor, ArrowsMoveTheFocusAfterEachPagesTable) {
    struct PageFocus {
        EditorPage page;
        std::vector<FocusRow> rows;
    };
    const PageFocus pages[] = {
        {PAGE_KEYS, std::vector<FocusRow>(std::begin(keysPageFocus), std::end(keysPageFocus))},
        {PAGE_TOUCHPAD, columnFocus(static_cast<int>(fieldPlaces(PAGE_TOUCHPAD).size()))},
    };
    for (const PageFocus& page : pages) {
        for (int focus = 0; focus < static_cast<int>(page.rows.size()); ++focus) {
            const FocusRow& row = page.rows[focus];
            const int expected[] = {row.up, row.down, row.left, row.right};
            for (int arrow : {UP, DOWN, LEFT, RIGHT}) {
                SCOPED_TRACE(testing::Message()
                             << "page " << int{page.page} << " focus " << focus << " arrow " << arrow);
                drawOptionPanel(PAGE_KEYS);
                std::vector<DosKey> keys = pathTo(page.page, focus);
                keys.push_back(arrowKeys[arrow]);
                const std::vector<EditorView> views = edit(game, config.get(), keys);
                ASSERT_EQ(views[views.size() - 2].highlighted, focus);
                EXPECT_EQ(views.back().page, page.page);
                EXPECT_EQ(views.back().highlighted, expected[arrow]);
            }
        }
    }
}

TEST_F(ProfileEditor, LeftAndRightStepValuesWithoutWrapping) {
    struct ValueCase {
        EditorPage page;
        int focus;
        std::vector<std::string> sequence;  // start to end
    };
    // Every word field of either page, its values' labels in order, "not set" first
    // where the option can be absent.
    std::vector<ValueCase> cases;
    for (EditorPage page : {PAGE_KEYS, PAGE_TOUCHPAD}) {
        for (int16_t focus = 1; const ProfileOption* option = optionAtFocus(focus, page); ++focus) {
            if (option->kind != OPTION_WORD) {
                continue;
            }
            ValueCase c{page, focus, {}};
            if (option->presenceMask != nullptr) {
                c.sequence.emplace_back(option->unsetText);
            }
            for (int value = 0; value <= option->highestValue; ++value) {
                c.sequence.emplace_back(option->labels[value]);
            }
            cases.push_back(c);
        }
    }
    // The words as the screens show them.
    const std::vector<std::string> scaleModes = {"----", "Zoom", "Scale", "Jitter"};
    const std::vector<std::string> yesNo = {"---", "No", "Yes"};
    ASSERT_GE(cases.size(), 8U);
    EXPECT_EQ(cases[0].sequence, scaleModes);
    EXPECT_EQ(cases[1].sequence, std::vector<std::string>({"----", "15FPS", "30FPS", "60FPS"}));
    EXPECT_EQ(cases[2].sequence, scaleModes);
    EXPECT_EQ(cases[4].sequence, yesNo);
    EXPECT_EQ(cases[5].sequence, yesNo);
    EXPECT_EQ(cases[6].sequence.size(), BINDING_COUNT + 1U);
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "page " << int{c.page} << " focus " << c.focus);
        drawOptionPanel(PAGE_KEYS);
        const Profile before = game;
        const int steps = static_cast<int>(c.sequence.size());
        // Right to the end and once more, then Left back to the start and once more.
        std::vector<DosKey> keys = pathTo(c.page, c.focus);
        const std::size_t start = keys.size();
        keys.insert(keys.end(), static_cast<std::size_t>(steps), KEY_RIGHT_ARROW);
        keys.insert(keys.end(), static_cast<std::size_t>(steps), KEY_LEFT_ARROW);
        const std::vector<EditorView> views = edit(game, config.get(), keys);

        std::vector<std::string> expected;
        for (int i = 0; i < steps; ++i) {
            expected.push_back(c.sequence[i]);
        }
        expected.push_back(c.sequence.back());
        for (int i = steps - 2; i >= 0; --i) {
            expected.push_back(c.sequence[i]);
        }
        expected.push_back(c.sequence.front());
        std::vector<std::string> shown;
        for (std::size_t i = start; i < views.size(); ++i) {
            shown.push_back(views[i].fields[c.focus]);
            EXPECT_EQ(views[i].highlighted, c.focus);
        }
        EXPECT_EQ(shown, expected);
        // Back at the start the profile is as it was: value 0, presence bit clear.
        EXPECT_EQ(std::memcmp(&game, &before, sizeof game), 0);
    }
}

TEST_F(ProfileEditor, NotSetIsAStepOfItsOwnForTouchPadOptions) {
    // An absent option may hold an older value: Left does not bring it back, Right starts
    // the option afresh at 0.
    game.tpmLeft = 7;
    game.tpmScroll = 1;
    std::vector<DosKey> keys = pathTo(PAGE_TOUCHPAD, 4);
    // The path takes five keys, so there are 11 views. Index 6 follows the first Left, 7 the first
    // Right, 9 the Left on the next field and 10 the last Right.
    keys.insert(keys.end(), {KEY_LEFT_ARROW, KEY_RIGHT_ARROW, KEY_DOWN_ARROW, KEY_LEFT_ARROW, KEY_RIGHT_ARROW});
    const std::vector<EditorView> views = edit(game, config.get(), keys);
    EXPECT_EQ(views[views.size() - 5].fields[4], "---");
    EXPECT_EQ(views[views.size() - 4].fields[4], "No");
    EXPECT_EQ(views[views.size() - 2].fields[5], "---");
    EXPECT_EQ(views.back().fields[5], "Pad Up");
    // Both presence bits are set again, and the zeros below show that Right overwrote the older 1
    // and 7 instead of merely marking them present.
    EXPECT_EQ(game.tpmMask, TPM_SCROLL | TPM_LEFT);
    EXPECT_EQ(game.tpmScroll, 0);
    EXPECT_EQ(game.tpmLeft, 0);
}

TEST_F(ProfileEditor, HelpRowsFollowTheFocus) {
    struct HelpCase {
        EditorPage page;
        int focus;
        const char* upper;
        const char* lower;
    };
    const char* const nameHelp = expectedText("name_help");
    const char* const valueHelp = expectedText("value_help");
    const char* const keyHelp = expectedText("key_help");
    // "Switch" stands under "Select": column 12, and column 11 on the key fields.
    const char* const tabHelp = "TAB     Switch Options";
    const char* const keyTabHelp = "TAB    Switch Options";
    const HelpCase cases[] = {
        {PAGE_KEYS, 0, nameHelp, tabHelp},      {PAGE_TOUCHPAD, 0, nameHelp, tabHelp},
        {PAGE_KEYS, 1, valueHelp, tabHelp},     {PAGE_TOUCHPAD, 2, valueHelp, tabHelp},
        {PAGE_TOUCHPAD, 3, valueHelp, tabHelp}, {PAGE_TOUCHPAD, 6, valueHelp, tabHelp},
        {PAGE_KEYS, 3, keyHelp, keyTabHelp},    {PAGE_KEYS, 14, keyHelp, keyTabHelp},
    };
    for (const HelpCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "page " << int{c.page} << " focus " << c.focus);
        drawOptionPanel(PAGE_KEYS);
        const std::vector<EditorView> views = edit(game, config.get(), pathTo(c.page, c.focus));
        ASSERT_EQ(views.back().highlighted, c.focus);
        // The comparison covers the full 37 columns, so the tail of a longer help text left on the
        // row would fail it.
        EXPECT_EQ(views.back().upper, padded(c.upper));
        EXPECT_EQ(views.back().lower, padded(c.lower));
        EXPECT_TRUE(spanHasAttribute(4, 22, 37, NORMAL_LOOK));
        EXPECT_TRUE(spanHasAttribute(4, 23, 37, NORMAL_LOOK));
    }
}

TEST_F(ProfileEditor, TabSwitchesThePageAndKeepsOnlyFociUpToThree) {
    struct TabCase {
        EditorPage page;
        int focus;
        EditorPage pageAfter;
        int focusAfter;
    };
    const TabCase cases[] = {
        {PAGE_KEYS, 0, PAGE_TOUCHPAD, 0}, {PAGE_KEYS, 2, PAGE_TOUCHPAD, 2},  {PAGE_KEYS, 3, PAGE_TOUCHPAD, 3},
        {PAGE_KEYS, 9, PAGE_TOUCHPAD, 3}, {PAGE_KEYS, 14, PAGE_TOUCHPAD, 3}, {PAGE_TOUCHPAD, 1, PAGE_KEYS, 1},
        {PAGE_TOUCHPAD, 4, PAGE_KEYS, 3}, {PAGE_TOUCHPAD, 6, PAGE_KEYS, 3},
    };
    // Binding 11 is shown at focus 14, the last field of the key page. Having it bound makes its
    // text differ from an unset "----" after the switch back.
    game.keyMask = 1u << 11;  // Btn. Select
    game.scanLow[11] = 0x1C;
    for (const TabCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "page " << int{c.page} << " focus " << c.focus);
        drawOptionPanel(PAGE_KEYS);
        // For a touch-pad case the path has already pressed Tab once, so the Tab under test is the
        // second and leads back to the keys.
        std::vector<DosKey> keys = pathTo(c.page, c.focus);
        keys.push_back(KEY_TAB_KEY);
        const std::vector<EditorView> views = edit(game, config.get(), keys);
        ASSERT_EQ(views[views.size() - 2].highlighted, c.focus);
        EXPECT_EQ(views.back().page, c.pageAfter);
        EXPECT_EQ(views.back().highlighted, c.focusAfter);
        if (c.pageAfter == PAGE_KEYS) {
            EXPECT_EQ(views.back().fields[14], "  1C");
        } else {
            EXPECT_EQ(views.back().fields[6], "---");
        }
    }
}

TEST_F(ProfileEditor, EnterOnAKeyFieldCapturesTheNextKeyPress) {
    struct CaptureCase {
        const char* name;
        std::vector<int> bytes;
        const char* shown;
        uint8_t low;
        uint8_t high;
    };
    // A release code is the press code plus 0x80: 0x9E belongs to 0x1E, and 0x9C is the release of
    // the Enter that started the capture.
    const CaptureCase cases[] = {
        {"the A key", {0x1E, 0x9E}, "  1E", 0x1E, 0x00},
        {"an extended key", {0xE0, 0x48}, "E048", 0x48, 0xE0},
        {"Escape is captured too", {0x01}, "  01", 0x01, 0x00},
        {"the release of Enter is skipped", {0x9C, 0x2C}, "  2C", 0x2C, 0x00},
    };
    for (const CaptureCase& c : cases) {
        SCOPED_TRACE(c.name);
        drawOptionPanel(PAGE_KEYS);
        // The old binding is E050, so a one-byte code has to clear the high byte as well.
        // Otherwise the A key would read "E01E".
        game.keyMask = 1u << 4;  // Button A already bound to something else
        game.scanHigh[4] = 0xE0;
        game.scanLow[4] = 0x50;
        std::string promptUpper, promptLower;
        bool promptHighlighted = false, lowerNormal = false;
        // The prompt stands while the capture waits for raw bytes. No scripted key is read then,
        // so the views do not contain it and this callback has to record it.
        scriptRawBytes(c.bytes, [&] {
            promptUpper = screenText(4, 22, 37);
            promptLower = screenText(4, 23, 37);
            promptHighlighted = spanHasAttribute(4, 22, 37, HIGHLIGHTED_LOOK);
            lowerNormal = spanHasAttribute(4, 23, 37, NORMAL_LOOK);
        });
        std::vector<DosKey> keys = pathTo(PAGE_KEYS, 7);
        keys.push_back(KEY_ENTER_KEY);
        const std::vector<EditorView> views = edit(game, config.get(), keys);

        EXPECT_EQ(promptUpper, padded(expectedText("press_key")));
        EXPECT_TRUE(promptHighlighted);
        EXPECT_EQ(promptLower, std::string(37, ' '));
        EXPECT_TRUE(lowerNormal);
        EXPECT_EQ(views.back().fields[7], c.shown);
        EXPECT_EQ(views.back().highlighted, 7);
        EXPECT_EQ(views.back().upper, padded(expectedText("key_help")));
        // The bit was set beforehand, so the mask has to come out unchanged, with no other binding
        // marked.
        EXPECT_EQ(game.keyMask, 1u << 4);
        EXPECT_EQ(game.scanLow[4], c.low);
        EXPECT_EQ(game.scanHigh[4], c.high);
    }
}

TEST_F(ProfileEditor, ACaptureThatBindsAKeyTwiceSaysSoUntilTheNextKey) {
    struct TwiceCase {
        const char* name;
        std::vector<int> bytes;  // captured for Button A
        uint16_t padUp;          // Pad Up's code beside Button B's 1E; 0: unbound
        const char* said;        // the upper prompt line after the capture
        const char* buttonARow;  // its row in the key-names panel
    };
    const char* const keyHelp = expectedText("key_help");
    const TwiceCase cases[] = {
        {"Button B's key", {0x1E}, 0x0000, "Also bound to Button B", "A         1E  A          = B"},
        {"a key of two others: the first named",
         {0x1E},
         0x001E,
         "Also bound to Pad Up",
         "A         1E  A          = Up"},
        {"an extended key", {0xE0, 0x48}, 0xE048, "Also bound to Pad Up", "A       E048  Up         = Up"},
        {"a key no other holds", {0x30}, 0xE048, keyHelp, "A         30  B"},
        {"Pad Up's old bytes, with Pad Up unbound", {0x2C}, 0x0000, keyHelp, "A         2C  Z"},
    };
    for (const TwiceCase& c : cases) {
        SCOPED_TRACE(c.name);
        drawMainFrame(PAGE_KEYS);
        game.keyMask = 0;
        game.scanLow[0] = 0x2C;
        setBinding(game, 5, 0x001E);
        if (c.padUp != 0) {
            setBinding(game, 0, c.padUp);
        }
        scriptRawBytes(c.bytes);
        std::vector<DosKey> keys = pathTo(PAGE_KEYS, 7);
        keys.insert(keys.end(), {KEY_ENTER_KEY, KEY_DOWN_ARROW});
        std::vector<std::string> panelRowA;
        std::vector<EditorView> views;
        ScriptedKeys watched([&] {
            views.push_back(lookAtEditor());
            panelRowA.push_back(trimmedRight(screenText(46, 11, 33)));
        });
        watched.press(keys).press({KEY_ESCAPE_KEY});
        runProfileEditor(&game, config.get(), 0);

        const EditorView& captured = views[views.size() - 2];
        EXPECT_EQ(captured.upper, padded(c.said));
        EXPECT_EQ(captured.lower, padded("TAB    Switch Options"));
        EXPECT_EQ(panelRowA[panelRowA.size() - 2], c.buttonARow);
        // The next key acts as always, and the help is back.
        EXPECT_EQ(views.back().highlighted, 8);
        EXPECT_EQ(views.back().upper, padded(keyHelp));
    }
}

TEST_F(ProfileEditor, DeleteClearsOnlyTheBindingsMark) {
    game.keyMask = (1u << 5) | (1u << 6);  // Button B and Button X
    game.scanHigh[5] = 0xE0;
    game.scanLow[5] = 0x48;
    // Focus 8 is binding 5; binding 6 is marked too, to show that its bit survives.
    std::vector<DosKey> keys = pathTo(PAGE_KEYS, 8);
    keys.push_back(KEY_DELETE_KEY);
    const std::vector<EditorView> views = edit(game, config.get(), keys);
    EXPECT_EQ(views[views.size() - 2].fields[8], "E048");
    EXPECT_EQ(views.back().fields[8], "----");
    EXPECT_EQ(game.keyMask, 1u << 6);
    // The scan bytes outlive the deletion. The cleared bit in keyMask alone makes the field read
    // "----".
    EXPECT_EQ(game.scanHigh[5], 0xE0);
    EXPECT_EQ(game.scanLow[5], 0x48);
}

TEST_F(ProfileEditor, KeysWithoutARuleChangeNothing) {
    struct IdleCase {
        EditorPage page;
        int focus;
        DosKey key;
    };
    const DosKey F1 = keyExtended(SCAN_F1);
    const IdleCase cases[] = {
        {PAGE_KEYS, 0, KEY_DELETE_KEY},      {PAGE_KEYS, 0, KEY_LEFT_ARROW},
        {PAGE_TOUCHPAD, 0, KEY_RIGHT_ARROW}, {PAGE_KEYS, 1, KEY_DELETE_KEY},
        {PAGE_KEYS, 1, KEY_ENTER_KEY},       {PAGE_TOUCHPAD, 2, KEY_ENTER_KEY},
        {PAGE_TOUCHPAD, 3, KEY_DELETE_KEY},  {PAGE_TOUCHPAD, 3, KEY_ENTER_KEY},
        {PAGE_TOUCHPAD, 6, KEY_ENTER_KEY},   {PAGE_KEYS, 7, F1},
        {PAGE_KEYS, 7, keyChar('x')},        {PAGE_TOUCHPAD, 5, keyChar(' ')},
    };
    for (int b = 0; b < BINDING_COUNT; ++b) {
        setBinding(game, b, static_cast<uint16_t>(0x10 + b));  // twelve keys, none bound twice
    }
    game.tpmMask = TPM_TAP | TPM_SCROLL | TPM_LEFT | TPM_RIGHT;
    game.tpmTap = 1;
    game.tpmLeft = 4;
    game.scaleMode = 2;
    game.updateMode = 1;
    for (const IdleCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "page " << int{c.page} << " focus " << c.focus << " key "
                                        << int{c.key.code});
        drawOptionPanel(PAGE_KEYS);
        const Profile before = game;
        std::vector<DosKey> keys = pathTo(c.page, c.focus);
        keys.push_back(c.key);
        const std::vector<EditorView> views = edit(game, config.get(), keys);
        EXPECT_EQ(std::memcmp(&game, &before, sizeof game), 0);
        EXPECT_EQ(views.back().highlighted, c.focus);
        EXPECT_EQ(views.back().page, c.page);
    }
}

TEST_F(ProfileEditor, RenameRefusesProtectedInvalidAndTakenNames) {
    struct RenameCase {
        const char* name;
        std::vector<const char*> profiles;
        int edited;         // slot of the profile being edited
        const char* typed;  // nullptr: no prompt expected
        const char* message;
        const char* nameAfter;
    };
    // The protection ignores case, but it holds for a sole default-named profile: beside
    // "default", a profile called "Default" may be renamed.
    const char* const protectedMessage = "Cannot Rename Profile \"default\"";
    const char* const invalid = "Invalid Profile Name";
    const char* const taken = "Profile already exists";
    // A typed name is lowered before it is compared, so "OTHER" clashes with "other". The
    // comparison keeps case apart, which is why "default" is accepted beside "Default".
    const RenameCase cases[] = {
        {"default", {"game", "default"}, 1, nullptr, protectedMessage, "default"},
        {"the only default in capitals", {"Default", "game"}, 0, nullptr, protectedMessage, "Default"},
        {"a second default-named profile", {"default", "Default"}, 1, "dflt", nullptr, "dflt"},
        {"one of two in capitals", {"Default", "DEFAULT"}, 1, "dflt", nullptr, "dflt"},
        {"capitals become lower case", {"game", "other"}, 0, "ABC", nullptr, "abc"},
        {"its own name", {"game", "other"}, 0, "Game", nullptr, "game"},
        {"to default while another default exists", {"Default", "game"}, 1, "default", nullptr, "default"},
        {"empty", {"game", "other"}, 0, "", invalid, "game"},
        {"with a blank", {"game", "other"}, 0, "my game", invalid, "game"},
        {"another profile's name", {"game", "other"}, 0, "OTHER", taken, "game"},
    };
    for (const RenameCase& c : cases) {
        SCOPED_TRACE(c.name);
        resetScreen();
        drawMainFrame(PAGE_KEYS);
        TestConfiguration profiles({});
        for (const char* name : c.profiles) {
            profiles.add(name);
        }
        Profile& edited = profiles.profile(c.edited);
        // Enter on the name field opens the prompt or, for a protected name, the message. Typing
        // "my game" takes Enter, seven characters, Enter and one more Enter for OK, ten keys in
        // all.
        std::vector<DosKey> keys = {KEY_ENTER_KEY};
        if (c.typed != nullptr) {
            for (const char* p = c.typed; *p != '\0'; ++p) {
                keys.push_back(keyChar(*p));
            }
            keys.push_back(KEY_ENTER_KEY);
        }
        if (c.message != nullptr) {
            keys.push_back(KEY_ENTER_KEY);  // OK
        }
        const std::vector<EditorView> views = edit(edited, profiles.get(), keys);

        bool prompted = false;
        bool messaged = false;
        // The prompt and the message have come and gone by the last view, so the views are
        // searched as a whole.
        for (const EditorView& view : views) {
            prompted = prompted || view.upper.starts_with("Rename Profile to:");
            messaged = messaged || (c.message != nullptr && view.upper == padded(c.message));
        }
        EXPECT_EQ(prompted, c.typed != nullptr);
        EXPECT_EQ(messaged, c.message != nullptr);
        EXPECT_STREQ(edited.name, c.nameAfter);
        // A name the profile took is found under it.
        EXPECT_EQ(findProfile(profiles.get(), c.nameAfter), &edited);
        EXPECT_EQ(views.back().fields[0], c.nameAfter);
        EXPECT_EQ(views.back().upper, padded(expectedText("name_help")));
        EXPECT_EQ(views.back().lower, padded("TAB     Switch Options"));
    }
}

TEST_F(ProfileEditor, EscapeLeavesTheKeyPanelAndTheLastHelpRows) {
    game.keyMask = (1u << 0) | (1u << 10);
    game.scanLow[0] = 0x48;
    game.scanHigh[0] = 0xE0;
    game.scanLow[10] = 0x1C;
    game.tpmMask = TPM_TAP;
    game.scaleMode = 3;
    // Escape comes while the touch-pad page is shown, so the editor has to redraw the key panel on
    // its way out.
    std::vector<DosKey> keys = pathTo(PAGE_TOUCHPAD, 4);
    edit(game, config.get(), keys);

    // Read after the editor has returned, unlike the views from edit, the last of which predates
    // the Escape.
    const EditorView after = lookAtEditor();
    EXPECT_EQ(after.page, PAGE_KEYS);
    EXPECT_EQ(screenText(5, 14, 13), "Key Bindings:");
    EXPECT_EQ(after.highlighted, NONE_HIGHLIGHTED);
    EXPECT_EQ(after.fields[0], "game");
    EXPECT_EQ(after.fields[1], "Jitter");
    EXPECT_EQ(after.fields[3], "E048");
    EXPECT_EQ(after.fields[13], "  1C");
    EXPECT_EQ(after.fields[4], "----");
    for (int row = 1; row <= 25; ++row) {
        for (int column = 1; column <= 80; ++column) {
            // Scanning cell by cell finds a leftover highlight outside the known fields too. Row
            // 22 is left out here and its text is compared below.
            if (row != 22 && cellAt(column, row).attribute == HIGHLIGHTED_LOOK) {
                ADD_FAILURE() << "highlighted cell at column " << column << ", row " << row;
            }
        }
    }
    EXPECT_EQ(after.upper, padded(expectedText("value_help")));
    EXPECT_EQ(after.lower, padded("TAB     Switch Options"));
}

}  // namespace
