#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/terminal/kittycapture.h"
#include "platform/terminal/kittykeys.h"
#include "support/term_key_script.h"

namespace {

// The terminal's restore registry, as far as the capture uses it.
struct Registry {
    void (*action)() = nullptr;
    void (*resume)() = nullptr;
    int registrations = 0;
    int unregistrations = 0;
};
// Global because the callbacks are plain function pointers without a context argument. SetUp
// resets it, so counts do not carry over between tests.
Registry registry;

int registerAction(void (*action)(), void (*resume)()) {
    registry.action = action;
    registry.resume = resume;
    ++registry.registrations;
    // An arbitrary id; unregisterAction checks that the capture hands the same one back.
    return 7;
}

void unregisterAction(int id) {
    EXPECT_EQ(id, 7);
    // A null action tells the reading lambdas below that no registration is in force, so they do
    // not call it.
    registry.action = nullptr;
    ++registry.unregistrations;
}

// Pushes the flags 15 = 1 + 2 + 4 + 8, where 2 asks for repeats and releases, then asks which
// flags are in force.
const std::string PUSH = "\x1b[>15u\x1b[?u";
// Pops the flags, then requests the device attributes. A terminal answers in order, so everything
// read before that answer was sent before it handled the pop.
const std::string POP = "\x1b[<u\x1b[c";
const TermKey FLAGS_ANSWER = escapeKey("\x1b[?15u");
const TermKey ATTRIBUTES_ANSWER = escapeKey("\x1b[?62;22c");

// A reader over a callable of the test's, such as a lambda around a script.
template <typename Read>
TermKeyReader readerOf(Read& read) {
    // The lambda captures nothing and so converts to a function pointer; the callable travels as
    // the context. Only its address is kept, so it must outlive the reader.
    return {[](void* context, TermKey* key, int timeoutMs) { return (*static_cast<Read*>(context))(key, timeoutMs); },
            &read};
}

class KittyCapture : public ::testing::Test {
protected:
    void SetUp() override {
        registry = Registry{};
        ASSERT_EQ(pipe(output_), 0);
        // Without this, the loops that read until the pipe is empty would block, since the write
        // end stays open during the test.
        fcntl(output_[0], F_SETFL, O_NONBLOCK);
    }
    void TearDown() override {
        close(output_[0]);
        close(output_[1]);
    }

    // The -1 gives the capture no input descriptor; only the signal test supplies one.
    uint16_t capture(TermKeyScript& script, bool win32 = false) {
        return captureFromKittyTerminal(
            KittyCaptureIo{script.reader(), output_[1], -1, registerAction, unregisterAction}, win32);
    }
    // What the capture wrote to the terminal.
    std::string written() {
        std::string text;
        char buffer[64];
        // Reading empties the pipe, so each call returns just what was written since the last one.
        // The stop test uses this to tell its stages apart.
        for (ssize_t count; (count = read(output_[0], buffer, sizeof buffer)) > 0;) {
            text.append(buffer, static_cast<std::size_t>(count));
        }
        return text;
    }

    int output_[2] = {-1, -1};
};

TEST_F(KittyCapture, TakesThePressAndKeepsTheRestOfTheKeyFromTheEditor) {
    TermKeyScript script{
        FLAGS_ANSWER,
        escapeKey("\x1b[13;1:3u"),  // the release of the Enter that started the capture
        escapeKey("\x1b[97u"),      // a goes down
        escapeKey("\x1b[97;1:2u"),  // is held
        escapeKey("\x1b[98u"),      // b meanwhile
        escapeKey("\x1b[97;1:3u"),  // a goes up
        escapeKey("\x1b[98;1:3u"),  // sent before the terminal took the pop
        ATTRIBUTES_ANSWER,
        characterKey(U'x'),  // the next key, for the editor
    };
    // The result is the code of a, the first key pressed; neither the release of Enter before it
    // nor b during it changes that.
    EXPECT_EQ(capture(script), 0x001E);
    // Only x may remain: the late release of b came before the attributes answer and had to be
    // dropped with it.
    EXPECT_EQ(script.remaining(), 1u);
    EXPECT_EQ(written(), PUSH + POP);
    EXPECT_EQ(registry.registrations, 1);
    EXPECT_EQ(registry.unregistrations, 1);
}

// A terminal that encodes the user's key events as the flags in force at the moment
// ask: escape codes with releases while the capture's flags are pushed, the usual
// characters (presses and repeats only) otherwise. It answers the device attributes
// request when it reads it.
class ModelTerminal {
public:
    struct Action {
        char key;
        KittyEventType type;
    };
    ModelTerminal(int outputFd, std::vector<Action> actions) : outputFd_(outputFd), actions_(std::move(actions)) {}

    TermKeyReader reader() {
        return {[](void* terminal, TermKey* key, int timeoutMs) {
                    return static_cast<ModelTerminal*>(terminal)->nextKey(key, timeoutMs);
                },
                this};
    }
    bool nextKey(TermKey* key, int timeoutMs) {
        // Output is taken in before a key is chosen, so a push or pop written before this read
        // already decides how the next event is encoded.
        takeOutput();
        // The answer goes ahead of the user's remaining actions, which then stay unread for the
        // editor.
        if (attributesAsked_) {
            attributesAsked_ = false;
            *key = ATTRIBUTES_ANSWER;
            return true;
        }
        while (next_ < actions_.size()) {
            const Action action = actions_[next_++];
            if (pushed_) {
                // to_string takes the char as an int, so 'a' becomes 97. An event of type 3 thus
                // reads as ESC [97;1:3u.
                const int type = static_cast<int>(action.type);
                *key = escapeKey("\x1b[" + std::to_string(action.key) + ";1:" + std::to_string(type) + "u");
                return true;
            }
            // A release has no form in the usual encoding, so it is used up silently and the loop
            // moves on to the next action.
            if (action.type != KittyEventType::Release) {
                *key = characterKey(static_cast<char32_t>(action.key));
                return true;
            }
        }
        // A negative timeout means waiting without limit. With no actions left, that wait would
        // hang the test, so it throws; a limited wait just reports that nothing came.
        if (timeoutMs < 0) {
            throw TermKeyScriptExhausted();
        }
        return false;
    }
    // The user's events not read yet, as the editor would get them.
    std::string leftForTheEditor() const {
        std::string keys;
        // Counts from the first unread action, with releases left out because the editor reads the
        // usual characters.
        for (std::size_t i = next_; i < actions_.size(); ++i) {
            if (actions_[i].type != KittyEventType::Release) {
                keys += actions_[i].key;
            }
        }
        return keys;
    }

private:
    void takeOutput() {
        char buffer[64];
        for (ssize_t count; (count = read(outputFd_, buffer, sizeof buffer)) > 0;) {
            output_.append(buffer, static_cast<std::size_t>(count));
        }
        for (std::size_t at; (at = output_.find('\x1b')) != std::string::npos;) {
            // The sequences the model acts on end in u or c. One that is still incomplete stays in
            // output_ until a later call brings the rest.
            const std::size_t end = output_.find_first_of("uc", at);
            if (end == std::string::npos) {
                break;
            }
            const std::string sequence = output_.substr(at, end + 1 - at);
            output_.erase(0, end + 1);
            // The question about the flags matches no branch, so it is removed and stays
            // unanswered: with this model the capture has to manage without a flags answer.
            if (sequence == "\x1b[>15u") {
                pushed_ = true;
            } else if (sequence == "\x1b[<u") {
                pushed_ = false;
            } else if (sequence == "\x1b[c") {
                attributesAsked_ = true;
            }
        }
    }

    // Borrowed from the fixture, which closes it in TearDown.
    int outputFd_;
    std::vector<Action> actions_;
    std::size_t next_ = 0;
    std::string output_;
    bool pushed_ = false;
    bool attributesAsked_ = false;
};

TEST_F(KittyCapture, AHeldKeyIsReleasedBeforeTheFlagsArePopped) {
    using enum KittyEventType;
    // Popping right after the first press would turn the three repeats into plain characters and
    // leave them to the editor. Waiting for the release uses up all five a events, so only x is
    // left.
    ModelTerminal terminal(
        output_[0],
        {{'a', Press}, {'a', Repeat}, {'a', Repeat}, {'a', Repeat}, {'a', Release}, {'x', Press}, {'x', Release}});
    EXPECT_EQ(captureFromKittyTerminal(
                  KittyCaptureIo{terminal.reader(), output_[1], -1, registerAction, unregisterAction}, false),
              0x001E);
    EXPECT_EQ(terminal.leftForTheEditor(), "x");
}

TEST_F(KittyCapture, EveryKeyGivesItsCodeInBothModes) {
    // Each key is captured twice, once per mode. The modifier fields in the Shift and Ctrl presses
    // must not alter the code.
    struct Case {
        const char* press;
        const char* release;
        uint16_t plain;
        uint16_t win32;
    };
    const Case cases[] = {
        {"\x1b[57361u", "\x1b[57361;1:3u", 0xE02A, 0xE037},  // Print Screen sends the extra shift
        {"\x1b[57441;2u", "\x1b[57441;1:3u", 0x002A, 0x002A},
        {"\x1b[57448;5u", "\x1b[57448;1:3u", 0xE01D, 0xE01D},
        {"\x1b[1;1:1A", "\x1b[1;1:3A", 0xE048, 0xE048},
        {"\x1b[27u", "\x1b[27;1:3u", 0x0001, 0x0001},
        {"\x1b[P", "\x1b[1;1:3P", 0x003B, 0x003B},
        {"\x1b[57362u", "\x1b[57362;1:3u", 0x001D, 0x001D},  // Pause
    };
    for (const Case& c : cases) {
        for (const bool win32 : {false, true}) {
            TermKeyScript script{FLAGS_ANSWER, escapeKey(c.press), escapeKey(c.release), ATTRIBUTES_ANSWER,
                                 characterKey(U'x')};
            // Adding 1 skips the escape character, so a failure message shows "[27u" without
            // sending a control sequence to the screen.
            EXPECT_EQ(capture(script, win32), win32 ? c.win32 : c.plain) << c.press + 1;
            EXPECT_EQ(script.remaining(), 1u) << c.press + 1;
        }
    }
}

TEST_F(KittyCapture, PassesOverKeysWithoutACode) {
    // Neither 57376 nor 233 has a code here, so the capture must go on to 98, which is b and gives
    // 0x30. No release of 233 is scripted, so waiting for one would go wrong.
    TermKeyScript script{FLAGS_ANSWER,           escapeKey("\x1b[57376u"), escapeKey("\x1b[57376;1:3u"),
                         escapeKey("\x1b[233u"), escapeKey("\x1b[98u"),    escapeKey("\x1b[98;1:3u"),
                         ATTRIBUTES_ANSWER};
    EXPECT_EQ(capture(script), 0x0030);
    EXPECT_EQ(script.remaining(), 0u);
}

TEST_F(KittyCapture, AKeyInTheUsualEncodingHasNoReleaseToWaitFor) {
    // Typed before the terminal took the flags: no release will be reported for it.
    TermKeyScript script{characterKey(U'a'), FLAGS_ANSWER, ATTRIBUTES_ANSWER, characterKey(U'x')};
    // The flags answer arrives after the key here and has to be dropped as well, or it would be
    // left over with x.
    EXPECT_EQ(capture(script), 0x001E);
    EXPECT_EQ(script.remaining(), 1u);
}

TEST_F(KittyCapture, DoesNotWaitForReleasesTheTerminalDoesNotReport) {
    // The answer 1 lacks the bit 2 that stands for event types, so a press is complete by itself.
    TermKeyScript script{escapeKey("\x1b[?1u"), escapeKey("\x1b[97u"), ATTRIBUTES_ANSWER, characterKey(U'x')};
    EXPECT_EQ(capture(script), 0x001E);
    EXPECT_EQ(script.remaining(), 1u);
}

// Events the terminal sent under the capture's flags would reach whatever reads the
// terminal after the program: up to the fence's answer, they are dropped.
TEST_F(KittyCapture, ASignalDuringTheCapturePopsTheFlagsAndDropsTheirEvents) {
    int input[2];
    ASSERT_EQ(pipe(input), 0);
    // These bytes are in the pipe before the action runs, which reads raw input from the
    // descriptor and not through the key reader. They end with the attributes answer, where
    // dropping must stop.
    const std::string pending = "\x1b[13;1:3u\x1b[97u\x1b[?62;22c";
    ASSERT_EQ(write(input[1], pending.data(), pending.size()), ssize_t(pending.size()));
    ASSERT_EQ(write(input[1], "x", 1), 1);  // typed after the pop: the shell's
    std::string atSignal;
    TermKeyScript script{FLAGS_ANSWER, escapeKey("\x1b[97u"), escapeKey("\x1b[97;1:3u"), ATTRIBUTES_ANSWER};
    const TermKeyReader scripted = script.reader();
    auto readKey = [&](TermKey* key, int timeoutMs) {
        // Fires once, on the first read after the capture has registered its action; atSignal is
        // filled by then and keeps it from firing again.
        if (atSignal.empty() && registry.action != nullptr) {
            registry.action();  // what the terminal's signal handler does before it re-raises
            atSignal = written();
        }
        return readTermKey(scripted, key, timeoutMs);
    };
    // In the test the action returns instead of the process ending, so the capture carries on from
    // the script and still gives its code.
    EXPECT_EQ(captureFromKittyTerminal(
                  KittyCaptureIo{readerOf(readKey), output_[1], input[0], registerAction, unregisterAction}, false),
              0x001E);
    EXPECT_EQ(atSignal, PUSH + POP);
    char left[8] = {};
    // Room for eight bytes but only one is read: the action took everything up to the answer and
    // not a byte more.
    EXPECT_EQ(read(input[0], left, sizeof left), 1);
    EXPECT_EQ(left[0], 'x');
    close(input[0]);
    close(input[1]);
}

TEST_F(KittyCapture, AStopPopsTheFlagsAndTheContinuePushesThemAgain) {
    std::string atStop;
    std::string atContinue;
    TermKeyScript script{FLAGS_ANSWER, escapeKey("\x1b[97u"), escapeKey("\x1b[97;1:3u"), ATTRIBUTES_ANSWER};
    const TermKeyReader scripted = script.reader();
    auto readKey = [&](TermKey* key, int timeoutMs) {
        if (atStop.empty() && registry.action != nullptr) {
            registry.action();  // what the terminal's stop handler does, before and after the stop
            atStop = written();
            // Were no resume action registered, atContinue would stay empty and the check below
            // would fail, rather than the test crash on a null call.
            if (registry.resume != nullptr) {
                registry.resume();
                atContinue = written();
            }
        }
        return readTermKey(scripted, key, timeoutMs);
    };
    EXPECT_EQ(captureFromKittyTerminal(
                  KittyCaptureIo{readerOf(readKey), output_[1], -1, registerAction, unregisterAction}, false),
              0x001E);
    EXPECT_EQ(atStop, PUSH + "\x1b[<u\x1b[c");
    // Continuing pushes the flags only, without asking again which are in force.
    EXPECT_EQ(atContinue, "\x1b[>15u");
    EXPECT_EQ(written(), POP) << "popped again at the end of the capture";
}

TEST_F(KittyCapture, AnExceptionOnTheWayStillPopsTheFlags) {
    // The script runs out after the flags answer, so the next read throws while the flags are
    // pushed.
    TermKeyScript script{FLAGS_ANSWER};
    EXPECT_THROW(capture(script), TermKeyScriptExhausted);
    // On this path the pop goes out without the attributes request, so no answer is left on its
    // way with nobody reading it.
    EXPECT_EQ(written(), PUSH + "\x1b[<u");
    EXPECT_EQ(registry.unregistrations, 1);
}

}  // namespace
