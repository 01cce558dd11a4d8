#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/terminal/kittyprobe.h"
#include "platform/terminal/terminput.h"
#include "platform/terminal/termkeys.h"

namespace {

struct ProbeCase {
    const char* what;
    std::string answers;
    KittyProbeResult result;
};

const ProbeCase probeCases[] = {
    {"flags, then attributes", "\x1b[?0u\x1b[?62;22c", KittyProbeResult::Supported},
    {"with flags set", "\x1b[?15u\x1b[?64;1;2;6;9;15;18;21;22c", KittyProbeResult::Supported},
    {"after typed keys", "ab\x1b[A\r\x1b[?1u\x1b[?1;2c", KittyProbeResult::Supported},
    {"attributes only", "\x1b[?62;22c", KittyProbeResult::NotSupported},
    {"flags after the attributes", "\x1b[?62;22c\x1b[?0u", KittyProbeResult::NotSupported},
    {"flags without a number", "\x1b[?u\x1b[?62c", KittyProbeResult::NotSupported},
    {"not a private answer", "\x1b[0u\x1b[?62c", KittyProbeResult::NotSupported},
    {"flags, no attributes yet", "\x1b[?0u", KittyProbeResult::Waiting},
    {"the query echoed back", "\x1b[?u\x1b[c", KittyProbeResult::Waiting},
    {"a broken sequence", "\x1b[?0\x01u\x1b[?62c", KittyProbeResult::NotSupported},
    {"nothing", "", KittyProbeResult::Waiting},
};

TEST(KittyProbe, OnlyAFlagsAnswerBeforeTheAttributesCounts) {
    for (const ProbeCase& c : probeCases) {
        const auto* data = reinterpret_cast<const uint8_t*>(c.answers.data());
        KittyProbe whole;
        startKittyProbe(whole);
        EXPECT_EQ(feedKittyProbe(whole, data, c.answers.size()), c.result) << c.what;
        KittyProbe piecemeal;  // one byte per read
        startKittyProbe(piecemeal);
        for (std::size_t i = 0; i < c.answers.size(); ++i) {
            feedKittyProbe(piecemeal, data + i, 1);
        }
        EXPECT_EQ(piecemeal.result, c.result) << c.what << ", byte by byte";
    }
}

TEST(KittyProbe, SingleAnswersAreRecognised) {
    int flags = -1;
    const std::string answer = "\x1b[?15u";
    EXPECT_TRUE(parseKittyFlagsAnswer(answer.data(), answer.size(), &flags));
    EXPECT_EQ(flags, 15);
    for (const std::string other : {"\x1b[?u", "\x1b[15u", "\x1b[?1;2u", "\x1b[?15c"}) {
        EXPECT_FALSE(parseKittyFlagsAnswer(other.data(), other.size(), &flags)) << other.substr(1);
    }
    for (const std::string attributes : {"\x1b[?62;22c", "\x1b[?6c"}) {
        EXPECT_TRUE(isDeviceAttributesAnswer(attributes.data(), attributes.size())) << attributes.substr(1);
    }
    for (const std::string other : {"\x1b[c", "\x1b[>1;2c", "\x1b[?15u", "\x1b[?6;xc"}) {
        EXPECT_FALSE(isDeviceAttributesAnswer(other.data(), other.size())) << other.substr(1);
    }
}

// A pseudo-terminal whose far end plays the terminal.
class FakeTerminal {
public:
    FakeTerminal() {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ >= 0 && grantpt(master_) == 0 && unlockpt(master_) == 0) {
            slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
        }
    }
    ~FakeTerminal() {
        close(slave_);
        close(master_);
    }
    FakeTerminal(const FakeTerminal&) = delete;
    FakeTerminal& operator=(const FakeTerminal&) = delete;

    bool ready() const { return slave_ >= 0; }
    int programFd() const { return slave_; }
    // The program's end without line editing or echo, as curses leaves it.
    void makeRaw() {
        termios modes;
        ASSERT_EQ(tcgetattr(slave_, &modes), 0);
        cfmakeraw(&modes);
        ASSERT_EQ(tcsetattr(slave_, TCSANOW, &modes), 0);
    }
    // The keys the program reads, decoded as the terminal layer decodes them.
    TermKeyReader keys() {
        return {[](void* terminal, TermKey* key, int timeoutMs) {
                    return static_cast<FakeTerminal*>(terminal)->nextKey(key, timeoutMs);
                },
                this};
    }
    bool nextKey(TermKey* key, int timeoutMs) {
        for (bool final = false;; final = true) {
            const auto* data = reinterpret_cast<const uint8_t*>(pending_.data());
            const std::size_t used = decodeTermKey(data, pending_.size(), final, key);
            if (used > 0) {
                pending_.erase(0, used);
                return true;
            }
            // A partial sequence is complete after the escape delay.
            pollfd input = {slave_, POLLIN, 0};
            if (poll(&input, 1, pending_.empty() ? timeoutMs : 25) <= 0) {
                if (pending_.empty()) {
                    return false;
                }
                continue;
            }
            char buffer[64];
            const ssize_t count = read(slave_, buffer, sizeof buffer);
            if (count <= 0) {
                return false;
            }
            pending_.append(buffer, static_cast<std::size_t>(count));
            final = false;
        }
    }

    // What the program wrote, up to and including `text` (waits at most 10 s for each
    // part); what came after it is kept for the next call.
    std::string readUntil(const std::string& text) {
        std::string& seen = written_;
        while (seen.find(text) == std::string::npos) {
            pollfd output = {master_, POLLIN, 0};
            char buffer[64];
            if (poll(&output, 1, 10000) <= 0) {
                break;
            }
            const ssize_t count = read(master_, buffer, sizeof buffer);
            if (count <= 0) {
                break;
            }
            seen.append(buffer, static_cast<std::size_t>(count));
        }
        const std::size_t found = seen.find(text);
        const std::size_t end = found == std::string::npos ? seen.size() : found + text.size();
        std::string part = seen.substr(0, end);
        seen.erase(0, end);
        return part;
    }
    // Whatever else the program wrote (or its terminal echoed) so far.
    std::string readWaiting() {
        std::string seen = written_;
        written_.clear();
        pollfd output = {master_, POLLIN, 0};
        char buffer[64];
        while (poll(&output, 1, 20) > 0) {
            const ssize_t count = read(master_, buffer, sizeof buffer);
            if (count <= 0) {
                break;
            }
            seen.append(buffer, static_cast<std::size_t>(count));
        }
        return seen;
    }
    void send(const std::string& bytes) {
        ASSERT_EQ(write(master_, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }

private:
    int master_ = -1;
    int slave_ = -1;
    std::string pending_;
    std::string written_;  // what the program wrote past the last text waited for
};

// When the terminal's bytes come: after the question, while the probe waits (which ends
// at the answer); before the probe starts, so that they are all in when its time runs
// out; or once it has given up.
enum class Arrival { InTime, AlreadyThere, AfterTheWait };

// A wait that ends when the answer comes; only a probe that never gets it waits this long.
constexpr int ANSWER_WAIT_MS = 10000;
// A wait that is to run out.
constexpr int SHORT_WAIT_MS = 100;

struct DetectCase {
    const char* what;
    std::string answers;
    Arrival arrival;
    bool detected;
    std::string typed;  // what was read that is no answer
};

TEST(KittyProbe, DetectsTheProtocolOnATerminal) {
    const DetectCase cases[] = {
        {"answered", "\x1b[?0u\x1b[?62;22c", Arrival::InTime, true, ""},
        {"attributes only", "\x1b[?62;22c", Arrival::InTime, false, ""},
        {"flags answered after the attributes", "\x1b[?62;22c\x1b[?0u", Arrival::InTime, false, "\x1b[?0u"},
        {"no answer", "", Arrival::AfterTheWait, false, ""},
        {"answered too late", "\x1b[?0u\x1b[?62;22c", Arrival::AfterTheWait, false, ""},
        {"keys typed around the answers", "qa\x1b[?0u\x1b\x1b[A\x1b[?62;22cb\t", Arrival::InTime, true,
         "qa\x1b\x1b[Ab\t"},
        {"keys and the start of an answer in time", "a\x1b[?0u\x1b[?6", Arrival::AlreadyThere, false, "a\x1b[?6"},
    };
    for (const DetectCase& c : cases) {
        FakeTerminal terminal;
        ASSERT_TRUE(terminal.ready());
        if (c.arrival == Arrival::AlreadyThere) {
            // Typed ahead on a terminal without line editing or echo, as the editor keeps it.
            terminal.makeRaw();
            terminal.send(c.answers);
        }
        termios before;
        ASSERT_EQ(tcgetattr(terminal.programFd(), &before), 0);
        setKittyKeyboardDetected(!c.detected);
        std::string query;
        std::thread answering([&] {
            if (c.arrival == Arrival::InTime) {
                query = terminal.readUntil("\x1b[c");
                terminal.send(c.answers);
            }
        });
        KittyTypeahead typed;
        const int waitMs = c.arrival == Arrival::InTime ? ANSWER_WAIT_MS : SHORT_WAIT_MS;
        const bool detected = detectKittyKeyboard(terminal.programFd(), terminal.programFd(), &typed, waitMs);
        answering.join();
        if (c.arrival != Arrival::InTime) {
            query = terminal.readUntil("\x1b[c");
        }
        if (c.arrival == Arrival::AfterTheWait) {
            terminal.send(c.answers);
        }
        EXPECT_EQ(detected, c.detected) << c.what;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(typed.bytes), typed.length), c.typed) << c.what;
        EXPECT_EQ(kittyKeyboardDetected(), c.detected) << c.what;
        EXPECT_EQ(query, "\x1b[?u\x1b[c") << c.what;
        if (c.arrival != Arrival::AfterTheWait) {
            EXPECT_EQ(terminal.readWaiting(), "") << c.what << ": the answers were not echoed";
        }
        termios after;
        ASSERT_EQ(tcgetattr(terminal.programFd(), &after), 0);
        EXPECT_EQ(after.c_lflag, before.c_lflag) << c.what << ": echo and line editing put back";
        EXPECT_EQ(after.c_cc[VMIN], before.c_cc[VMIN]) << c.what;
    }
}

// Keys typed while the start-up question is out are the first keys the terminal layer reads.
TEST(KittyProbe, KeysTypedDuringTheQuestionAreReadAsKeys) {
    FakeTerminal terminal;
    ASSERT_TRUE(terminal.ready());
    std::thread answering([&] {
        terminal.readUntil("\x1b[c");
        terminal.send("a\x1b[?0u\x1b[?62;22c\x1b[A");
    });
    KittyTypeahead typed;
    EXPECT_TRUE(detectKittyKeyboard(terminal.programFd(), terminal.programFd(), &typed, ANSWER_WAIT_MS));
    answering.join();
    ASSERT_TRUE(keepInput(typed.bytes, typed.length));
    TermKey key{};
    ASSERT_TRUE(takeInputKey(true, &key));
    EXPECT_EQ(key.character, U'a');
    ASSERT_TRUE(takeInputKey(true, &key));
    EXPECT_EQ(key.type, TermKeyType::Up);
    EXPECT_FALSE(inputPending());
}

// The characters of the next count keys ("<?>" for a sequence), each waited for; then
// whatever else is there already (the bytes of one send arrive together).
std::string typedKeys(TermKeyReader keys, int count) {
    std::string text;
    TermKey key;
    for (int i = 0; i < count && readKeyPastLateKittyAnswers(keys, &key, ANSWER_WAIT_MS); ++i) {
        text += key.type == TermKeyType::Character ? std::string(1, static_cast<char>(key.character)) : "<?>";
    }
    while (readKeyPastLateKittyAnswers(keys, &key, 0)) {
        text += key.type == TermKeyType::Character ? std::string(1, static_cast<char>(key.character)) : "<?>";
    }
    return text;
}

// The start-up question goes unanswered in time; the terminal answers while the user is
// at the banner. The answers are no keys, and what they say counts for the captures.
TEST(KittyProbe, ALateAnswerIsNoKeyButCounts) {
    struct Case {
        const char* what;
        std::string late;
        bool detected;
    };
    const Case cases[] = {
        {"flags and attributes", "\x1b[?0u\x1b[?62;22c", true},
        {"the attributes only", "\x1b[?62;22c", false},
        {"keys typed first", "a\x1b[A\x1b[?0u\x1b[?62;22c", true},
    };
    for (const Case& c : cases) {
        FakeTerminal terminal;
        ASSERT_TRUE(terminal.ready());
        terminal.makeRaw();
        KittyTypeahead typed;
        EXPECT_FALSE(detectKittyKeyboard(terminal.programFd(), terminal.programFd(), &typed, SHORT_WAIT_MS)) << c.what;
        EXPECT_TRUE(kittyKeyboardUnanswered()) << c.what;
        // The answers come once the probe has given up.
        terminal.readUntil("\x1b[c");
        terminal.send(c.late + "x");
        const TermKeyReader keys = terminal.keys();
        const bool keysFirst = c.late[0] == 'a';
        EXPECT_EQ(typedKeys(keys, keysFirst ? 3 : 1), keysFirst ? "a<?>x" : "x") << c.what;
        EXPECT_EQ(kittyKeyboardDetected(), c.detected) << c.what;
        EXPECT_FALSE(kittyKeyboardUnanswered()) << c.what;
        // Nothing is due any more: the answer to a capture's own question is a key again.
        terminal.send("\x1b[?15u");
        EXPECT_EQ(typedKeys(keys, 1), "<?>") << c.what;
    }
}

// No answer has come when a capture starts: the terminal is asked again.
TEST(KittyProbe, ACaptureAsksAgainWhileTheQuestionIsOpen) {
    struct Case {
        const char* what;
        std::string afterSecondQuestion;  // what the terminal sends when it has read it
        bool keyTyped;
        bool detected;
        bool open;  // still unanswered after the wait
    };
    const std::string both = "\x1b[?0u\x1b[?62;22c\x1b[?0u\x1b[?62;22c";
    const Case cases[] = {
        {"answers to both questions", both, false, true, false},
        {"a key before the answers", "a" + both, true, false, true},
        {"an answer without the protocol", "\x1b[?62;22c", false, false, false},
        {"no answer at all", "", false, false, true},
    };
    for (const Case& c : cases) {
        FakeTerminal terminal;
        ASSERT_TRUE(terminal.ready());
        terminal.makeRaw();
        std::string secondQuestion;
        std::thread answering([&] {
            terminal.readUntil("\x1b[c");
            secondQuestion = terminal.readUntil("\x1b[c");
            terminal.send(c.afterSecondQuestion);
        });
        KittyTypeahead ahead;
        EXPECT_FALSE(detectKittyKeyboard(terminal.programFd(), terminal.programFd(), &ahead, 50)) << c.what;
        const TermKeyReader keys = terminal.keys();
        TermKey typed{};
        const int waitMs = c.afterSecondQuestion.empty() ? SHORT_WAIT_MS : ANSWER_WAIT_MS;
        EXPECT_EQ(askKittyKeyboardAgain(keys, terminal.programFd(), &typed, waitMs), c.keyTyped) << c.what;
        answering.join();
        EXPECT_EQ(secondQuestion, KITTY_PROBE_QUERY) << c.what;
        if (c.keyTyped) {
            EXPECT_EQ(typed.character, U'a') << c.what;
        }
        EXPECT_EQ(kittyKeyboardDetected(), c.detected) << c.what;
        EXPECT_EQ(kittyKeyboardUnanswered(), c.open) << c.what;
        // The answers still due never reach the editor as keys.
        terminal.send("x");
        EXPECT_EQ(typedKeys(keys, 1), "x") << c.what;
    }
}

TEST(KittyProbe, AnAnsweredQuestionIsNotAskedAgain) {
    FakeTerminal terminal;
    ASSERT_TRUE(terminal.ready());
    terminal.makeRaw();
    std::thread answering([&] {
        terminal.readUntil("\x1b[c");
        terminal.send("\x1b[?62;22c");
    });
    KittyTypeahead ahead;
    EXPECT_FALSE(detectKittyKeyboard(terminal.programFd(), terminal.programFd(), &ahead, ANSWER_WAIT_MS));
    answering.join();
    TermKey typed{};
    EXPECT_FALSE(askKittyKeyboardAgain(terminal.keys(), terminal.programFd(), &typed, SHORT_WAIT_MS));
    EXPECT_EQ(terminal.readWaiting(), "");
}

TEST(KittyProbe, SendsNothingWhenNotOnATerminal) {
    int in[2];
    int out[2];
    ASSERT_EQ(pipe(in), 0);
    ASSERT_EQ(pipe(out), 0);
    setKittyKeyboardDetected(true);
    KittyTypeahead typed;
    typed.length = 1;
    EXPECT_FALSE(detectKittyKeyboard(in[0], out[1], &typed, 100));
    EXPECT_EQ(typed.length, 0);
    EXPECT_FALSE(kittyKeyboardDetected());
    close(out[1]);
    char byte;
    EXPECT_EQ(read(out[0], &byte, 1), 0);
    for (const int fd : {in[0], in[1], out[0]}) {
        close(fd);
    }
}

}  // namespace
