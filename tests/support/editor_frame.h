// A fixture for the tests that run on the editor's screen: a fresh screen, the cursor
// shape saved and the cursor hidden, as the editor does on entry, and the main frame
// drawn on its keys page.
#pragma once

#include <gtest/gtest.h>

#include "platform/screen.h"
#include "ui/cursorshape.h"
#include "ui/frame.h"

class OnTheEditorFrame : public ::testing::Test {
protected:
    void SetUp() override {
        resetScreen();
        saveCursorShape();
        setCursorShape(CURSOR_HIDDEN);
        drawMainFrame(PAGE_KEYS);
    }
};
