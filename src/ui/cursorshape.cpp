/*
 * Holds one shape in a static; until saveCursorShape runs, asking for 0 writes 0.
 */
#include "ui/cursorshape.h"

#include "platform/screen.h"

namespace {

uint16_t rememberedShape = 0;

}  // namespace

uint16_t saveCursorShape() {
    rememberedShape = readCursorShape();
    return rememberedShape;
}

void setCursorShape(uint16_t shape) { writeCursorShape(shape == 0 ? rememberedShape : shape); }
