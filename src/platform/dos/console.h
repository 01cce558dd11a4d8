// The text screen in video memory: the screen model is shown there whenever the program
// is about to wait for a key, and at the end.
#pragma once

#include <cstdint>

// Copies the model into video memory and puts the hardware cursor, its shape and
// position, where the model has them.
void presentScreen();

// A colour attribute of the model as a monochrome adapter shows it: on any background
// but black, the adapter's reverse video (so a highlighted field shows); else bright,
// normal or nothing as the foreground says (a monochrome foreground of 1 would be
// underlined, so every dim colour is the normal one).
constexpr uint8_t monochromeAttribute(uint8_t colour) {
    if ((colour & 0x70) != 0) {
        return 0x70;
    }
    if ((colour & 0x0F) == 0) {
        return 0x00;
    }
    return (colour & 0x08) != 0 ? 0x0F : 0x07;
}
