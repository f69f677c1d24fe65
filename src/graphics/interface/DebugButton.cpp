/*
 * Computes a button's geometry, tests the pointer against it and runs the supplied draw function,
 * which can read the resulting selected flag from the button it receives.
 */
#include "graphics/interface/DebugButton.h"

void DebugButton::setBorders(int32_t minX, int32_t maxX, int32_t minY, int32_t maxY) {
    // Borders 10 and 15 give centre 12 and size 5.
    pos = {static_cast<double>((minX + maxX) / 2), static_cast<double>((minY + maxY) / 2)};
    size = {static_cast<double>(maxX - minX), static_cast<double>(maxY - minY)};
}

void DebugButton::setMousePos(HexDraw::vec2d mouse) {
    switch (shape) {
    case RECTANGLE:
        selected = pos.x - size.x / 2 < mouse.x && mouse.x < pos.x + size.x / 2 && pos.y - size.y / 2 < mouse.y &&
                   mouse.y < pos.y + size.y / 2;
        break;
    case CIRCLE: {
        const double dx = mouse.x - pos.x;
        const double dy = mouse.y - pos.y;
        // The squared distance is compared in single precision.
        selected = size.x * size.x > static_cast<double>(static_cast<float>(dx * dx + dy * dy));
        break;
    }
    }
}

void DebugButton::draw() {
    // Calling an empty std::function would throw, hence the test.
    if (drawFunction) drawFunction(this);
}
