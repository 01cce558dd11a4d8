#include "platform/terminal/termcaps.h"

#include <gtest/gtest.h>

// A string goes out without its padding marks, which are never waited for; text that
// only looks like one stays.
TEST(TermCaps, PaddingMarksAreTakenOutAndNeverWaitedFor) {
    const struct {
        const char* text;
        const char* sent;
    } cases[] = {
        {"\x1b[H$<5>", "\x1b[H"},
        {"$<2.5*/>\x1b[m", "\x1b[m"},
        {"\x1b[%i%p1%d;%p2%dH$<99999>", "\x1b[%i%p1%d;%p2%dH"},  // would be minutes in tputs
        {"a$<1>b$<.5>c", "abc"},
        {"$<>", "$<>"},
        {"$<abc>", "$<abc>"},
        {"$<5", "$<5"},
        {"$", "$"},
        {"100$ <5>", "100$ <5>"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sendable(c.text), c.sent) << c.text;
    }
    EXPECT_EQ(sendable(nullptr), "");
}
