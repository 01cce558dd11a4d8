#include <gtest/gtest.h>

#include "platform/screen.h"

TEST(Screen, PlaceholderStartsBlank) {
    resetScreen();
    EXPECT_EQ(screenRowText(1), std::string(80, ' '));
}
