#include "ui/profilelist.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/capture.h"
#include "platform/heap.h"
#include "support/expected.h"
#include "support/screen_probe.h"
#include "support/scripted_keys.h"
#include "support/test_configuration.h"
#include "support/test_sources.h"
#include "ui/cursorshape.h"
#include "ui/frame.h"

namespace {

const char* const PROFILE_HELP = expectedText("list_help");
const char* const NEW_ENTRY_HELP = expectedText("create_help");
const char* const EDITOR_NAME_HELP = expectedText("name_help");
// The editor writes this on row 23 and it still stands there when the list is back, so tests look
// for it after the editor has closed.
const char* const EDITOR_TAB_HELP = "TAB     Switch Options";

// The list screen as the user sees it while it (or a dialog, or the editor) waits.
struct ListView {
    std::vector<std::string> rows;  // rows 6 to 11, columns 6 to 14, without trailing blanks
    int barRow;                     // the row whose columns 5 to 14 are white on cyan, or 0
    std::string scroll;             // column 15 of rows 6 to 11
    std::string name, scaleMode, updateMode;
    bool nameHighlighted;
    std::string upper, lower;  // the prompt lines
    std::string found;         // row 21, columns 4 to 40: the start of a name typed
};

ListView lookAtList() {
    ListView view{};
    for (int row = 6; row <= 11; ++row) {
        view.rows.push_back(trimmedRight(screenText(6, row, 9)));
        if (spanHasAttribute(5, row, 10, HIGHLIGHTED_LOOK)) {
            view.barRow = view.barRow == 0 ? row : -1;
        }
        view.scroll += static_cast<char>(cellAt(15, row).character);
    }
    view.name = trimmedRight(screenText(32, 6, 8));
    view.nameHighlighted = spanHasAttribute(32, 6, 8, HIGHLIGHTED_LOOK);
    view.scaleMode = trimmedRight(screenText(34, 10, 6));
    view.updateMode = trimmedRight(screenText(34, 11, 6));
    view.upper = screenText(4, 22, 37);
    view.lower = screenText(4, 23, 37);
    view.found = screenText(4, 21, 37);
    return view;
}

// Escape, "Don't Save": the way out that the tests of other things take.
const std::vector<DosKey> LEAVE_WITHOUT_SAVING = {KEY_ESCAPE_KEY, KEY_RIGHT_ARROW, KEY_ENTER_KEY};

class ProfileList : public ::testing::Test {
protected:
    void SetUp() override {
        resetScreen();
        saveCursorShape();
        setCursorShape(CURSOR_HIDDEN);
        // The editor must not capture a key unless a test asks for it.
        setTestRawByteSource([]() -> int { throw std::runtime_error("unexpected key capture"); });
    }
    void TearDown() override {
        // These overrides are global and would otherwise reach into the next test.
        setTestRawByteSource({});
        failHeapRequestAt(0);
        pretendHeapSize(0);
    }

    // Runs the screen over keys followed by Escape and "Don't Save"; one view per key
    // read, the last one taken on the list just before the Escape.
    std::vector<ListView> run(Configuration* configuration, const std::vector<DosKey>& keys) {
        std::vector<ListView> views;
        // For n keys the script holds n + 3, and the two views taken inside the exit question are
        // cut off at the end. views[i] is the screen that keys[i] meets, and views[n] is the list
        // after the last of them.
        ScriptedKeys watched([&views] { views.push_back(lookAtList()); });
        watched.press(keys).press(LEAVE_WITHOUT_SAVING);
        EXPECT_EQ(runProfileList(configuration), 0);
        // A count that differs means some screen took more or fewer keys than the test planned,
        // and the view indexes would be off.
        EXPECT_EQ(watched.taken(), keys.size() + LEAVE_WITHOUT_SAVING.size());
        views.resize(views.size() - (LEAVE_WITHOUT_SAVING.size() - 1));
        return views;
    }
};

std::string scrollColumn(int markRow) {
    // In the PC character set these are an up and a down triangle, for rows 6 and 11. The four
    // blanks between them are the track for the mark.
    std::string column = "\x1e    \x1f";
    if (markRow != 0) {
        // Mark rows 7 to 10 map to indexes 1 to 4.
        column[markRow - 6] = '|';
    }
    return column;
}

TEST_F(ProfileList, ScrollMarksOnlyWhenTheEntriesDoNotFit) {
    struct MarkCase {
        int profiles;
        int32_t selection;
        int markRow;  // 0: no marks at all
    };
    // With "<New>" there is one entry more than there are profiles. The expected rows follow 7 + 4
    // * selection / entries in whole numbers: entry 5 of 11 gives 20 / 11 = 1, so row 8.
    const MarkCase cases[] = {
        {5, 0, 0},  {5, 5, 0},                                                               // 6 entries fit
        {6, 0, 7},  {6, 1, 7},  {6, 2, 8},  {6, 3, 8},  {6, 4, 9},  {6, 5, 9},  {6, 6, 10},  // 7 entries
        {10, 0, 7}, {10, 2, 7}, {10, 3, 8}, {10, 5, 8}, {10, 6, 9}, {10, 8, 9}, {10, 9, 10}, {10, 10, 10},
    };
    for (const MarkCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.profiles << " profiles, entry " << c.selection);
        resetScreen();
        drawMainFrame(PAGE_KEYS);
        TestConfiguration config("p", c.profiles);
        // top goes in as 0 and may come back changed: with 7 entries, selecting entry 6 scrolls it
        // to 1. The bar's row is therefore worked out after the call.
        int32_t top = 0;
        int32_t selection = c.selection;
        drawProfileList(config.get(), top, selection);
        const ListView view = lookAtList();
        EXPECT_EQ(view.scroll, c.markRow == 0 ? std::string(6, ' ') : scrollColumn(c.markRow));
        EXPECT_TRUE(spanHasAttribute(15, 6, 1, NORMAL_LOOK) && spanHasAttribute(15, 11, 1, NORMAL_LOOK));
        // The bar: cyan over columns 5 to 14, its text from column 6.
        const int barRow = 6 + selection - top;
        EXPECT_EQ(view.barRow, barRow);
        EXPECT_EQ(cellAt(5, barRow).character, ' ');
        EXPECT_EQ(view.rows[barRow - 6], selection == 0 ? "<New>" : "p" + std::to_string(selection));
        // Column 15 belongs to the scroll marks, so the bar has to end before it.
        EXPECT_EQ(cellAt(15, barRow).attribute, NORMAL_LOOK);
    }
}

TEST_F(ProfileList, DrawingBringsSelectionAndTopIntoRange) {
    struct RangeCase {
        int profiles;
        int32_t top, selection;
        int32_t topAfter, selectionAfter;
    };
    // The selection is held between 0 and the number of profiles, and top moves just far enough to
    // show it within six rows: entry 8 from top 0 needs top 8 - 5 = 3, and entry 2 from top 7
    // needs top 2. A list that fits goes back to top 0, as with 3 profiles and top 2.
    const RangeCase cases[] = {
        {3, 0, -1, 0, 0}, {3, 0, 4, 0, 3},  {3, 2, 1, 0, 1},    {10, 0, 8, 3, 8},   {10, 7, 2, 2, 2},
        {10, 5, 7, 5, 7}, {10, 5, 9, 5, 9}, {10, 0, 99, 5, 10}, {10, 4, 10, 5, 10}, {6, 1, 6, 1, 6},
    };
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.profiles << " profiles, top " << c.top << ", entry " << c.selection);
        TestConfiguration config("p", c.profiles);
        int32_t top = c.top;
        int32_t selection = c.selection;
        drawProfileList(config.get(), top, selection);
        EXPECT_EQ(top, c.topAfter);
        EXPECT_EQ(selection, c.selectionAfter);
        // Rows past the last entry are blank.
        const ListView view = lookAtList();
        for (int i = 0; i < 6; ++i) {
            // top + i is the entry number of a row. Three profiles fill rows 6 to 9 with entries 0
            // to 3, so i = 4 and i = 5 are the rows checked here.
            if (top + i > c.profiles) {
                EXPECT_EQ(view.rows[i], "") << "row " << 6 + i;
            }
        }
    }
}

TEST_F(ProfileList, TheBarMovesToTheEdgeBeforeTheListScrolls) {
    TestConfiguration config("p", 10);
    std::vector<DosKey> keys;
    // Six Downs go one past the visible rows, seven Ups one past "<New>" and eleven Downs one past
    // p10, so each stretch also tests what happens at its end.
    keys.insert(keys.end(), 6, KEY_DOWN_ARROW);
    keys.insert(keys.end(), 7, KEY_UP_ARROW);
    keys.insert(keys.end(), 11, KEY_DOWN_ARROW);
    const std::vector<ListView> views = run(config.get(), keys);
    ASSERT_EQ(views.size(), keys.size() + 1);

    struct Seen {
        int barRow;
        const char* topRow;
    };
    // The sixth Down scrolls with the bar held on row 11. Going up, the list stays at p1 until the
    // bar has reached row 6; the next Up scrolls to "<New>" and the last one changes nothing.
    const Seen expected[] = {
        {6, "<New>"}, {7, "<New>"}, {8, "<New>"}, {9, "<New>"}, {10, "<New>"}, {11, "<New>"}, {11, "p1"},    // Downs
        {10, "p1"},   {9, "p1"},    {8, "p1"},    {7, "p1"},    {6, "p1"},     {6, "<New>"},  {6, "<New>"},  // Ups
    };
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(testing::Message() << "view " << i);
        EXPECT_EQ(views[i].barRow, expected[i].barRow);
        EXPECT_EQ(views[i].rows[0], expected[i].topRow);
    }
    // Down to the last profile and once more: it stays selected on the bottom row.
    for (std::size_t i = views.size() - 2; i < views.size(); ++i) {
        EXPECT_EQ(views[i].barRow, 11);
        EXPECT_EQ(views[i].rows[5], "p10");
        EXPECT_EQ(views[i].name, "p10");
    }
    // Row 22 shows different help for a profile and for "<New>", where the run began.
    EXPECT_EQ(views.back().upper, padded(PROFILE_HELP));
    EXPECT_EQ(views.front().upper, padded(NEW_ENTRY_HELP));
}

TEST_F(ProfileList, DeletionKeepsTheEntryNumberOrSelectsTheNewLastEntry) {
    struct DeletionCase {
        const char* name;
        int downs;
        int ups;
        std::vector<std::string> rowsAfter;
        int barRowAfter;
    };
    // Ten Downs and three Ups select entry 7 with top 5, on row 6 + 7 - 5 = 8. Once p7 is gone
    // entry 7 is p8, on the same row. Deleting entry 10 leaves nine profiles, so the selection
    // drops to 9 and top to 4.
    const DeletionCase cases[] = {
        // top 5 stays: the bottom row goes blank until the selection moves above entry 5.
        {"entry 7 of 10 with top 5", 10, 3, {"p5", "p6", "p8", "p9", "p10", ""}, 8},
        {"the last profile", 10, 0, {"p4", "p5", "p6", "p7", "p8", "p9"}, 11},
        {"the last but one", 9, 0, {"p4", "p5", "p6", "p7", "p8", "p10"}, 11},
        {"near the top", 2, 0, {"<New>", "p1", "p3", "p4", "p5", "p6"}, 8},
    };
    for (const DeletionCase& c : cases) {
        SCOPED_TRACE(c.name);
        resetScreen();
        TestConfiguration config("p", 10);
        std::vector<DosKey> keys;
        keys.insert(keys.end(), static_cast<std::size_t>(c.downs), KEY_DOWN_ARROW);
        keys.insert(keys.end(), static_cast<std::size_t>(c.ups), KEY_UP_ARROW);
        keys.insert(keys.end(), {KEY_DELETE_KEY, KEY_ENTER_KEY});  // "Yes" is selected at first
        const std::vector<ListView> views = run(config.get(), keys);
        // The view before the closing Enter holds the question; the one after it holds the
        // shortened list.
        EXPECT_EQ(views[views.size() - 2].upper, padded("Delete Profile:"));
        EXPECT_EQ(config.get()->profileCount, 9);
        EXPECT_EQ(views.back().rows, c.rowsAfter);
        EXPECT_EQ(views.back().barRow, c.barRowAfter);
    }
}

TEST_F(ProfileList, DeleteAsksFirstAndProtectsTheDefaultProfile) {
    struct DeleteCase {
        const char* name;
        std::vector<const char*> profiles;
        // Counts "<New>" as 0, so it is also the number of Downs needed.
        int entry;
        std::vector<DosKey> answer;  // the keys after Delete
        const char* message;         // shown instead of the question, or nullptr
        std::vector<std::string> namesAfter;
    };
    const char* const protectedMessage = "Cannot Delete Profile \"default\"";
    // A default-named profile is refused while it is the sole one, whatever its case. Where the
    // name exists in two spellings, these cases delete one of them.
    const DeleteCase cases[] = {
        {"Yes", {"a", "b"}, 1, {KEY_ENTER_KEY}, nullptr, {"b"}},
        {"No", {"a", "b"}, 1, {KEY_RIGHT_ARROW, KEY_ENTER_KEY}, nullptr, {"a", "b"}},
        {"Escape", {"a", "b"}, 2, {KEY_ESCAPE_KEY}, nullptr, {"a", "b"}},
        {"default", {"game", "default"}, 2, {KEY_ENTER_KEY}, protectedMessage, {"game", "default"}},
        {"the only default, in capitals",
         {"Default", "game"},
         1,
         {KEY_ENTER_KEY},
         protectedMessage,
         {"Default", "game"}},
        {"a second default-named profile", {"default", "Default"}, 2, {KEY_ENTER_KEY}, nullptr, {"default"}},
        {"one of two in capitals", {"Default", "DEFAULT"}, 1, {KEY_ENTER_KEY}, nullptr, {"DEFAULT"}},
    };
    for (const DeleteCase& c : cases) {
        SCOPED_TRACE(c.name);
        resetScreen();
        TestConfiguration config({});
        for (const char* name : c.profiles) {
            config.add(name);
        }
        std::vector<DosKey> keys(static_cast<std::size_t>(c.entry), KEY_DOWN_ARROW);
        keys.push_back(KEY_DELETE_KEY);
        keys.insert(keys.end(), c.answer.begin(), c.answer.end());
        const std::vector<ListView> views = run(config.get(), keys);
        // The Downs and the Delete come first, so index entry + 1 is the screen that meets the
        // first answer key: for entry 2 that is views[3].
        const ListView& asked = views[static_cast<std::size_t>(c.entry) + 1];
        EXPECT_EQ(asked.upper, padded(c.message != nullptr ? c.message : "Delete Profile:"));
        // The names keep their case here, which shows which of two default-named profiles went.
        EXPECT_EQ(config.names(), c.namesAfter);
    }
}

TEST_F(ProfileList, DeleteOnNewDoesNothing) {
    TestConfiguration config{"default", "game"};
    // If Delete opened a question here, the Escape of the way out would go to it instead of the
    // list, and the keys after it would miss their mark.
    const std::vector<ListView> views = run(config.get(), {KEY_DELETE_KEY});
    ASSERT_EQ(views.size(), 2u);
    EXPECT_EQ(views[1].upper, padded(NEW_ENTRY_HELP));
    EXPECT_EQ(views[1].barRow, 6);
    EXPECT_EQ(config.names(), (std::vector<std::string>{"default", "game"}));
}

TEST_F(ProfileList, CreatingAddsTheProfileAndOpensTheEditorOnIt) {
    TestConfiguration config("p", 6);
    // Enter, five characters, Enter and Escape make eight keys, so views[7] shows the editor and
    // views[8] the list. The capital G shows that the name is stored in lower case.
    std::vector<DosKey> keys = {KEY_ENTER_KEY};
    for (char c : std::string("Game1")) {
        keys.push_back(keyChar(c));
    }
    keys.push_back(KEY_ENTER_KEY);
    keys.push_back(KEY_ESCAPE_KEY);  // leaves the editor
    const std::vector<ListView> views = run(config.get(), keys);

    // The name prompt, then the editor on the new profile, scrolled into view on the
    // bottom row of the list.
    EXPECT_TRUE(views[1].upper.starts_with("Profile Name: "));
    const ListView& editing = views[views.size() - 2];
    EXPECT_EQ(editing.upper, padded(EDITOR_NAME_HELP));
    EXPECT_TRUE(editing.nameHighlighted);
    EXPECT_EQ(editing.name, "game1");
    EXPECT_EQ(editing.scaleMode, "Zoom");
    EXPECT_EQ(editing.updateMode, "30FPS");
    // The seventh profile is entry 7, so top has moved to 2 and the bar stands on row 6 + 7 - 2 =
    // 11.
    EXPECT_EQ(editing.barRow, 11);
    EXPECT_EQ(editing.rows[5], "game1");
    EXPECT_EQ(editing.scroll[0], '\x1e');

    ASSERT_EQ(config.get()->profileCount, 7);
    const Profile& made = config.profile(6);
    EXPECT_STREQ(made.name, "game1");
    // A new profile starts with update mode 2 and scale mode 1, read above as "30FPS" and "Zoom",
    // and with no binding or touch-pad option marked as present.
    EXPECT_EQ(made.updateMode, 2);
    EXPECT_EQ(made.scaleMode, 1);
    EXPECT_EQ(made.keyMask, 0);
    EXPECT_EQ(made.tpmMask, 0);

    // Back on the list: the new profile selected, the editor's Tab help still below.
    const ListView& back = views.back();
    EXPECT_EQ(back.barRow, 11);
    EXPECT_FALSE(back.nameHighlighted);
    EXPECT_EQ(back.name, "game1");
    EXPECT_EQ(back.upper, padded(PROFILE_HELP));
    EXPECT_EQ(back.lower, padded(EDITOR_TAB_HELP));
}

// Enter on "<New>" and Insert on a profile ask for the name alike and refuse alike.
TEST_F(ProfileList, CreatingAndCopyingRefuseBadAndTakenNames) {
    enum Memory {
        ENOUGH,
        NO_BLOCK,           // the new profile's block cannot be had
        TOO_LARGE_TO_LOAD,  // the heap holds it, but the file saved with it would not load
        JUST_LOADS,         // the file saved with it needs the whole heap to load
    };
    struct CreateCase {
        const char* name;
        std::vector<const char*> profiles;
        const char* typed;
        const char* message;  // nullptr: the profile is made
        std::vector<std::string> namesAfter;
        Memory memory;
    };
    const char* const invalid = "Invalid Profile Name";
    const char* const taken = "Profile already exists";
    const CreateCase cases[] = {
        {"Enter at once", {"default"}, "", invalid, {"default"}, ENOUGH},
        {"a blank", {"default"}, "my game", invalid, {"default"}, ENOUGH},
        {"default again", {"default"}, "default", taken, {"default"}, ENOUGH},
        {"in capitals, lowered first", {"default"}, "DEFAULT", taken, {"default"}, ENOUGH},
        {"game beside Game", {"default", "Game"}, "game", nullptr, {"default", "Game", "game"}, ENOUGH},
        {"no memory", {"default"}, "game", "Error: Out of Memory", {"default"}, NO_BLOCK},
        {"no reload",
         {"default", "a", "b", "c"},
         "game",
         "Error: Out of Memory",
         {"default", "a", "b", "c"},
         TOO_LARGE_TO_LOAD},
        {"just reloads", {"default", "a", "b", "c"}, "game", nullptr, {"default", "a", "b", "c", "game"}, JUST_LOADS},
    };
    for (const bool copying : {false, true}) {
        for (const CreateCase& c : cases) {
            SCOPED_TRACE(testing::Message() << (copying ? "Insert: " : "<New>: ") << c.name);
            resetScreen();
            const std::size_t before = copying ? 1 : 0;  // the Down to the first profile
            TestConfiguration config({});
            for (const char* name : c.profiles) {
                config.add(name);
            }
            // What a load of the file would hold beside the profiles: the record and a file.
            config.get()->loadReserve = 4200;
            const std::size_t loadPeak = loadPeakBytes(4200, uint32_t{config.get()->profileCount} + 1);
            pretendHeapSize(c.memory == TOO_LARGE_TO_LOAD ? loadPeak - 1 : c.memory == JUST_LOADS ? loadPeak : 0);
            std::vector<ListView> views;
            ScriptedKeys watched([&] {
                // The first heap request after the name is typed is the new profile's.
                if (c.memory == NO_BLOCK && views.size() == before + 1) {
                    failHeapRequestAt(1);
                }
                views.push_back(lookAtList());
            });
            if (copying) {
                watched.press({KEY_DOWN_ARROW, keyExtended(SCAN_INSERT)});
            } else {
                watched.press({KEY_ENTER_KEY});
            }
            watched.type(c.typed).press({KEY_ENTER_KEY});
            if (c.message != nullptr) {
                watched.press({KEY_ENTER_KEY});  // OK
            } else if (!copying) {
                watched.press({KEY_ESCAPE_KEY});  // leaves the editor
            }
            watched.press(LEAVE_WITHOUT_SAVING);
            EXPECT_EQ(runProfileList(config.get()), 0);
            pretendHeapSize(0);

            EXPECT_EQ(views[before + 1].upper, padded("Profile Name: "));
            const ListView& answered = views[before + std::strlen(c.typed) + 2];
            const ListView& back = views[views.size() - 3];
            if (c.message != nullptr) {
                EXPECT_EQ(answered.upper, padded(c.message));
                // Back on the entry where it started.
                EXPECT_EQ(back.barRow, copying ? 7 : 6);
                EXPECT_EQ(back.upper, padded(copying ? PROFILE_HELP : NEW_ENTRY_HELP));
            } else {
                // A new profile opens in the editor; a copy is only selected.
                EXPECT_EQ(answered.upper, padded(copying ? PROFILE_HELP : EDITOR_NAME_HELP));
                EXPECT_EQ(back.rows[static_cast<std::size_t>(config.get()->profileCount)], c.typed);
                EXPECT_EQ(back.barRow, 6 + config.get()->profileCount);
            }
            EXPECT_EQ(config.names(), c.namesAfter);
        }
    }
}

// Every member of a profile but its name, as numbers in the record's order.
std::vector<int> valuesOf(const Profile& profile) {
    std::vector<int> values = {profile.keyMask,   profile.tpmMask, profile.updateMode, profile.scaleMode,
                               profile.tpmScroll, profile.tpmTap,  profile.tpmRight,   profile.tpmLeft};
    values.insert(values.end(), std::begin(profile.scanLow), std::end(profile.scanLow));
    values.insert(values.end(), std::begin(profile.scanHigh), std::end(profile.scanHigh));
    return values;
}

TEST_F(ProfileList, InsertCopiesEveryValueOfTheSelectedProfileAndSelectsTheCopy) {
    TestConfiguration config{"default", "shooter", "puzzle"};
    Profile& shooter = config.profile(1);
    shooter.scaleMode = 2;
    shooter.updateMode = 3;
    for (int b = 0; b < BINDING_COUNT; b += 2) {
        setBinding(shooter, b, static_cast<uint16_t>(b == 0 ? 0xE048 : 0x10 + b));
    }
    shooter.scanLow[1] = 0x2C;  // the stale bytes of an unbound key go along too
    shooter.tpmMask = TPM_TAP | TPM_RIGHT;
    shooter.tpmTap = 1;
    shooter.tpmRight = 7;
    shooter.tpmScroll = 1;  // its bit clear: not shown, but kept
    const Profile source = shooter;
    std::vector<ListView> views;
    std::vector<std::string> keyNamesRow;  // row 6 of the key-names panel, columns 46 to 78
    ScriptedKeys watched([&] {
        views.push_back(lookAtList());
        keyNamesRow.push_back(trimmedRight(screenText(46, 6, 33)));
    });
    watched.press({KEY_DOWN_ARROW, KEY_DOWN_ARROW, keyExtended(SCAN_INSERT)}).type("Fast").press({KEY_ENTER_KEY});
    watched.press(LEAVE_WITHOUT_SAVING);
    EXPECT_EQ(runProfileList(config.get()), 0);

    ASSERT_EQ(config.names(), (std::vector<std::string>{"default", "shooter", "puzzle", "fast"}));
    const Profile& copy = config.profile(3);
    EXPECT_STREQ(copy.name, "fast");
    EXPECT_EQ(valuesOf(copy), valuesOf(source));
    EXPECT_EQ(valuesOf(config.profile(1)), valuesOf(source));
    EXPECT_STREQ(config.profile(1).name, "shooter");
    EXPECT_EQ(findProfile(config.get(), "fast"), config.get()->profiles[3]);

    const ListView& after = views[views.size() - 3];
    EXPECT_EQ(after.barRow, 10);
    EXPECT_EQ(after.name, "fast");
    EXPECT_EQ(after.scaleMode, "Scale");
    EXPECT_EQ(after.upper, padded(PROFILE_HELP));
    // The key-names panel follows the selection: blank on "<New>", then each profile's.
    EXPECT_EQ(keyNamesRow[0], "");
    EXPECT_EQ(keyNamesRow[1], "Up      ----");
    EXPECT_EQ(keyNamesRow[2], "Up      E048  Up");
    EXPECT_EQ(keyNamesRow[keyNamesRow.size() - 3], "Up      E048  Up");
}

TEST_F(ProfileList, InsertOnNewDoesNothing) {
    TestConfiguration config{"default", "game"};
    const std::vector<ListView> views = run(config.get(), {keyExtended(SCAN_INSERT)});
    ASSERT_EQ(views.size(), 2u);
    EXPECT_EQ(views[1].upper, padded(NEW_ENTRY_HELP));
    EXPECT_EQ(views[1].barRow, 6);
    EXPECT_EQ(config.names(), (std::vector<std::string>{"default", "game"}));
}

TEST_F(ProfileList, TypingSelectsTheNextProfileWhoseNameStartsWithWhatWasTyped) {
    struct FindCase {
        const char* name;
        std::vector<DosKey> keys;
        const char* selected;  // nullptr: "<New>"
        const char* shown;     // row 21, columns 4 to 40, as the last key leaves it
    };
    const std::vector<DosKey> s = {keyChar('s')};
    const FindCase cases[] = {
        {"sh: the first name starting with it", typedKeys("sh"), "shooter", "Find: sh"},
        {"letter case ignored", typedKeys("SH"), "shooter", "Find: SH"},
        {"a longer start", typedKeys("sha"), "Shadow", "Find: sha"},
        {"the same letter again goes on to the next", typedKeys("ss"), "Shadow", "Find: s"},
        {"and on, round past the last", typedKeys("sssss"), "shooter", "Find: s"},
        {"digits and _", typedKeys("sh2"), "sh2", "Find: sh2"},
        {"an underscore", typedKeys("s_"), "s_xylo12", "Find: s_"},
        {"nothing starts so: the selection stays", typedKeys("x"), nullptr, ""},
        {"no longer match, and the last letter alone none", typedKeys("pz"), "puzzle", ""},
        {"no longer match: the last letter alone", typedKeys("shd"), "default", "Find: d"},
        {"another key starts anew", {keyChar('s'), KEY_DOWN_ARROW, keyChar('s')}, "sh2", "Find: s"},
        {"and leaves nothing shown", {keyChar('s'), KEY_DOWN_ARROW}, "Shadow", ""},
        {"a blank is no name's character", {keyChar('s'), keyChar(' ')}, "shooter", ""},
        {"a whole name and one more: the last alone", typedKeys("s_xylo12s"), "shooter", "Find: s"},
    };
    for (const FindCase& c : cases) {
        SCOPED_TRACE(c.name);
        resetScreen();
        TestConfiguration config{"default", "shooter", "Shadow", "puzzle", "sh2", "s_xylo12"};
        const std::vector<ListView> views = run(config.get(), c.keys);
        EXPECT_EQ(views.back().name, c.selected != nullptr ? c.selected : "");
        EXPECT_EQ(views.back().found, padded(c.shown));
        EXPECT_EQ(config.names().size(), 6u);
    }
}

// At the most profiles a table holds, <New> refuses as it does when memory is short,
// and at once: one short of it, the first <New> makes a profile and the second refuses.
TEST_F(ProfileList, NewStopsAtTheMostProfilesATableHolds) {
    TestConfiguration config("p", static_cast<int>(PROFILE_CEILING) - 1);
    const std::vector<DosKey> makeOne = {KEY_ENTER_KEY, keyChar('x'), KEY_ENTER_KEY, KEY_ESCAPE_KEY};
    run(config.get(), makeOne);
    ASSERT_EQ(config.get()->profileCount, PROFILE_CEILING);
    EXPECT_STREQ(config.profile(static_cast<int>(PROFILE_CEILING) - 1).name, "x");

    const std::vector<DosKey> refused = {KEY_ENTER_KEY, keyChar('y'), KEY_ENTER_KEY, KEY_ENTER_KEY};
    const std::vector<ListView> views = run(config.get(), refused);
    EXPECT_EQ(views[3].upper, padded("Error: Out of Memory"));
    EXPECT_EQ(config.get()->profileCount, PROFILE_CEILING);
    EXPECT_EQ(findProfile(config.get(), "y"), nullptr);
}

TEST_F(ProfileList, EnterOnAProfileEditsItAndTheListShowsTheNewName) {
    TestConfiguration config{"default", "game", "other"};
    std::vector<ListView> views;
    // Two Downs reach entry 2, the first Enter opens the editor, and the second opens the rename
    // prompt on its name field.
    const std::vector<DosKey> keys = {KEY_DOWN_ARROW, KEY_DOWN_ARROW, KEY_ENTER_KEY, KEY_ENTER_KEY};
    ScriptedKeys looked([&views] { views.push_back(lookAtList()); });
    looked.press(keys).type("Racer").press({KEY_ENTER_KEY, KEY_ESCAPE_KEY}).press(LEAVE_WITHOUT_SAVING);
    EXPECT_EQ(runProfileList(config.get()), 0);
    EXPECT_STREQ(config.profile(1).name, "racer");
    // Three keys lead out of the list, so this view is the list right after the editor closed.
    const ListView& back = views[views.size() - 3];
    EXPECT_EQ(back.rows[2], "racer");
    EXPECT_EQ(back.barRow, 8);
    EXPECT_EQ(back.upper, padded(PROFILE_HELP));
    EXPECT_EQ(back.lower, padded(EDITOR_TAB_HELP));
}

TEST_F(ProfileList, ProfilesPastTheRangeOfSixteenBitsAreSelectedCreatedAndEdited) {
    constexpr int PROFILES = 32768;  // entry numbers up to 32768, one past the signed 16-bit range
    TestConfiguration config("p", PROFILES);
    // Create "last" (entry 32769) and set its scale mode down from Zoom; then Up to
    // entry 32768 and set its scale mode; Up, Up and Down, Down lands on entry 32768 again.
    std::vector<DosKey> keys = {KEY_ENTER_KEY};
    for (char c : std::string("last")) {
        keys.push_back(keyChar(c));
    }
    // The new entry 32769 stands on the bottom row with top 32764. Up leaves top alone, so entry
    // 32768 is on row 6 + 32768 - 32764 = 10. The last Ups and Downs stay within the visible rows
    // and come back to it.
    keys.insert(keys.end(), {KEY_ENTER_KEY, KEY_DOWN_ARROW, KEY_LEFT_ARROW, KEY_ESCAPE_KEY, KEY_UP_ARROW, KEY_ENTER_KEY,
                             KEY_DOWN_ARROW, KEY_RIGHT_ARROW, KEY_ESCAPE_KEY, KEY_UP_ARROW, KEY_UP_ARROW,
                             KEY_DOWN_ARROW, KEY_DOWN_ARROW});
    const std::vector<ListView> views = run(config.get(), keys);

    ASSERT_EQ(config.get()->profileCount, PROFILES + 1);
    const Profile& made = config.profile(PROFILES);
    EXPECT_STREQ(made.name, "last");
    EXPECT_EQ(made.scaleMode, 0) << "Left stepped the new profile's scale mode from Zoom";
    // Entry 32768 is the profile at index 32767. Cut to a signed 16-bit number it would turn into
    // -32768 and miss that profile.
    EXPECT_EQ(config.profile(PROFILES - 1).scaleMode, 1) << "Right stepped entry 32768's scale mode";
    const ListView& editingNew = views[6];  // the editor's first key: the new profile, selected
    EXPECT_TRUE(editingNew.nameHighlighted);
    EXPECT_EQ(editingNew.name, "last");
    EXPECT_EQ(editingNew.barRow, 11);
    EXPECT_EQ(editingNew.rows[5], "last");
    const ListView& last = views.back();
    EXPECT_EQ(last.barRow, 10);
    EXPECT_EQ(last.rows[4], "p32768");
    EXPECT_EQ(last.name, "p32768");
    // 4 * 32768 / 32770 is 3 in whole numbers, which puts the mark on row 7 + 3 = 10.
    EXPECT_EQ(last.scroll, scrollColumn(10));
}

TEST_F(ProfileList, TheExitQuestionDecidesWhetherToSave) {
    struct ExitCase {
        const char* name;
        std::vector<DosKey> keys;
        int answer;
        int listPasses;  // times the list waited with its help shown
    };
    // The question offers Save, Don't Save and Cancel in that order, with Save selected at first.
    // Escape on the question acts like Cancel, so the list waits a second time.
    const ExitCase cases[] = {
        {"Save", {KEY_ESCAPE_KEY, KEY_ENTER_KEY}, 1, 1},
        {"Don't Save", {KEY_ESCAPE_KEY, KEY_RIGHT_ARROW, KEY_ENTER_KEY}, 0, 1},
        {"Cancel, then Save",
         {KEY_ESCAPE_KEY, KEY_RIGHT_ARROW, KEY_RIGHT_ARROW, KEY_ENTER_KEY, KEY_ESCAPE_KEY, KEY_ENTER_KEY},
         1,
         2},
        {"Escape, then Don't Save",
         {KEY_ESCAPE_KEY, KEY_ESCAPE_KEY, KEY_ESCAPE_KEY, KEY_RIGHT_ARROW, KEY_ENTER_KEY},
         0,
         2},
    };
    for (const ExitCase& c : cases) {
        SCOPED_TRACE(c.name);
        resetScreen();
        TestConfiguration config{"default"};
        std::vector<ListView> views;
        ScriptedKeys watched([&views] { views.push_back(lookAtList()); });
        watched.press(c.keys);
        EXPECT_EQ(runProfileList(config.get()), c.answer);
        EXPECT_EQ(watched.taken(), c.keys.size());
        int passes = 0;
        for (const ListView& view : views) {
            // The question takes the help's place on row 22, so this text picks out the views in
            // which the list itself was waiting.
            if (view.upper == padded(NEW_ENTRY_HELP)) {
                ++passes;
                EXPECT_EQ(view.lower, std::string(37, ' '));
            }
        }
        EXPECT_EQ(passes, c.listPasses);
        EXPECT_EQ(config.names(), std::vector<std::string>{"default"});
    }
}

TEST_F(ProfileList, LeavingRestoresTheScreenFromBeforeInLightGreyOnBlack) {
    setTextColor(14);
    consolePrint("Pelno Configuration Utility 1.05\r\n");
    setTextColor(7);
    consolePrint("\r\nOpening Config File\r\nOK!\r\nParsing File...OK!\r\n");
    // The two prints fill rows 1 to 5, with row 2 blank, and leave the cursor on row 6.
    const int firstFreeRow = cursorRow();
    // A copy rather than a reference, because the run draws over the screen it is to be compared
    // with.
    const Screen before = screen();

    TestConfiguration config{"default", "game"};
    // Down selects "default", whose deletion is refused; Enter closes the message, and Escape and
    // Enter leave with Save. The screen has then held a message and a question as well as the
    // list, and has to be restored after them all.
    ScriptedKeys keys{KEY_DOWN_ARROW, KEY_DELETE_KEY, KEY_ENTER_KEY, KEY_ESCAPE_KEY, KEY_ENTER_KEY};
    EXPECT_EQ(runProfileList(config.get()), 1);
    EXPECT_EQ(keys.remaining(), 0u);

    for (int row = 1; row <= 25; ++row) {
        // The closing message is written on this row, so its text is checked separately below.
        if (row == firstFreeRow) {
            continue;
        }
        for (int column = 1; column <= 80; ++column) {
            const ScreenCell& was = before.cells[row - 1][column - 1];
            const ScreenCell& is = cellAt(column, row);
            // ASSERT stops at the first wrong cell; a screen not restored could otherwise report
            // up to 24 * 80 = 1920 failures.
            ASSERT_TRUE(was.character == is.character && was.attribute == is.attribute)
                << "column " << column << ", row " << row;
        }
    }
    EXPECT_EQ(trimmedRight(std::string(screenRowText(firstFreeRow))), "Running Editor...");
    EXPECT_EQ(cursorColumn(), 1);
    EXPECT_EQ(cursorRow(), firstFreeRow + 1);
    EXPECT_EQ(screen().attribute, RESET_LOOK);
}

TEST_F(ProfileList, NoFrameWhenTheScreenCannotBeSaved) {
    TestConfiguration config{"default"};
    ScriptedKeys keys;  // any key read would throw
    // The first heap request is the one for saving the screen. Without that copy the old contents
    // could not be put back, so the list must not be drawn.
    failHeapRequestAt(1);
    // The same value as for "Don't Save", so the caller is not told to save.
    EXPECT_EQ(runProfileList(config.get()), 0);
    EXPECT_EQ(trimmedRight(std::string(screenRowText(1))), "Running Editor...");
    EXPECT_EQ(trimmedRight(std::string(screenRowText(3))), "Error: Out of Memory!");
    // Blank rows from here down show that neither the frame nor the list was started.
    for (int row = 4; row <= 25; ++row) {
        EXPECT_EQ(trimmedRight(std::string(screenRowText(row))), "") << "row " << row;
    }
}

}  // namespace

namespace {

TEST_F(ProfileList, NamesFromTheFileShowEveryByteAsItsGlyph) {
    resetScreen();
    drawMainFrame(PAGE_KEYS);
    TestConfiguration config("p", 1);
    // Bell, backspace and carriage return in a name must not beep or move the cursor
    // over the frame.
    setProfileName(config.get(), config.get()->profiles[0], "\a\b\b\r\x1b[2J");
    int32_t top = 0;
    // Entry 1 is the renamed profile, drawn on row 7.
    int32_t selection = 1;
    drawProfileList(config.get(), top, selection);
    drawProfileFields(config.get()->profiles[0], FOCUS_NONE, PAGE_KEYS);
    // The eight name bytes fill columns 6 to 13, followed by two blanks and the frame line at
    // column 16. If the backspaces moved the cursor or ESC [2J cleared the screen, this text would
    // not come out whole.
    EXPECT_EQ(screenText(5, 7, 12), " \a\b\b\r\x1b[2J  \xb3");
    // In the name field the same eight bytes fill columns 32 to 39, with the frame line directly
    // behind them at column 40.
    EXPECT_EQ(screenText(32, 6, 9), "\a\b\b\r\x1b[2J\xb3");
    EXPECT_EQ(screen().pendingBells, 0U);
}

}  // namespace
